/*
 * Describes the catalogue's thirteen tables, each a list of columns with a name, a type and a
 * size. The size is given for text columns, where it is the width. The table list is built once,
 * into a function-local static. Lookups scan it by name, ignoring case, and return pointers into
 * that static, which remain valid for the life of the program; a name that is not found gives
 * nullptr.
 */
#include "catalogue/schema.h"

namespace reelnook::Schema {

namespace {
// The size defaults to 0 for columns that carry no width, such as Integer, DateTime or Memo.
ColumnDef col(const char* name, FieldType t, int size = 0)
{
    return ColumnDef{QLatin1String(name), t, size};
}
} // namespace

const QVector<TableDef>& tables()
{
    using F = FieldType;
    // Only Disks and Films have an AutoInc Id. Roles join movies by IDFilms and actors by the
    // NameAct text, and Info is Memo in Films and Actors but a 50-wide text in Friends.
    static const QVector<TableDef> defs = {
        {QStringLiteral("Disks"),
         {col("Id", F::AutoInc), col("Number", F::Integer), col("Name", F::Text, 100), col("Firm", F::Text, 15),
          col("TypeDisk", F::Text, 50), col("Category", F::Text, 20), col("Family", F::Text, 20),
          col("Label", F::Text, 50), col("DateOfLoan", F::DateTime), col("FDate", F::DateTime),
          col("FTag", F::Integer)}},
        {QStringLiteral("Films"),
         {col("Id", F::AutoInc),           col("IdDisk", F::Integer),          col("NameMain", F::Text, 100),
          col("NameAlt", F::Text, 100),    col("Genres", F::Text, 100),        col("Company", F::Text, 100),
          col("Producer", F::Text, 100),   col("YearCreate", F::SmallInt),     col("LengthFilm", F::Time),
          col("FormatFilm", F::Text, 10),  col("CodecVideo", F::Text, 20),     col("CodecAudio", F::Text, 20),
          col("BitRateVideo", F::Integer), col("BitRateAudio", F::Integer),    col("CountTrack", F::Integer),
          col("VideoAspectRatio", F::Text, 10), col("SamplingRate", F::Text, 10), col("QualityVideo", F::Text, 30),
          col("QualityAudio", F::Text, 30), col("PathFile", F::Text, 250),     col("FileName", F::Text, 150),
          col("FileSize", F::Integer),     col("Image", F::Text, 80),          col("Rating", F::Integer),
          col("Mark", F::Boolean),         col("Info", F::Memo),               col("OpenDate", F::DateTime)}},
        {QStringLiteral("Roles"), {col("IDFilms", F::Integer), col("NameAct", F::Text, 50), col("Role", F::Text, 200)}},
        {QStringLiteral("Actors"), {col("Name", F::Text, 50), col("BirthDay", F::DateTime), col("Info", F::Memo)}},
        {QStringLiteral("Friends"),
         {col("FIO", F::Text, 20), col("Telephone", F::Text, 20), col("Adres", F::Text, 30), col("Info", F::Text, 50)}},
        {QStringLiteral("Firms"), {col("Name", F::Text, 15)}},
        {QStringLiteral("Types"), {col("Name", F::Text, 10), col("Capacity", F::Integer)}},
        {QStringLiteral("Category"), {col("Name", F::Text, 20)}},
        {QStringLiteral("Genres"), {col("Name", F::Text, 50)}},
        {QStringLiteral("CodecAudio"), {col("Name", F::Text, 20)}},
        {QStringLiteral("CodecVideo"), {col("Name", F::Text, 20)}},
        {QStringLiteral("QualityAudio"), {col("Quality", F::Text, 30)}},
        {QStringLiteral("QualityVideo"), {col("Quality", F::Text, 30)}},
    };
    return defs;
}

const TableDef* table(const QString& name)
{
    // The first match is returned, ignoring case; for example, "films" finds Films.
    for (const TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const ColumnDef* column(const QString& tableName, const QString& column)
{
    const TableDef* t = table(tableName);
    // A nullptr is returned both for an unknown table and for an unknown column, so the caller
    // cannot tell the two apart.
    if (!t)
        return nullptr;
    for (const ColumnDef& c : t->columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace reelnook::Schema
