#pragma once

#include <QString>
#include <stdexcept>

namespace reelnook {

// An error the user is told about: a failed database statement, a file that cannot be read, a value
// that does not fit its field. Commands let it travel to the window's handler, which shows its text.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A silent cancel: a rule that refuses an operation (deleting the last disk type) throws it, and the
// handlers swallow it without a message.
class Abort : public std::exception
{
public:
    const char* what() const noexcept override { return "operation cancelled"; }
};

} // namespace reelnook
