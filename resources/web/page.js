// The search follows the typing: the results part of the page is asked for again and put in place.
// Without this script the search box works as a plain form.
(function () {
    'use strict';
    // The access token is kept in a cookie by now: it leaves the address bar and the history.
    var here = new URL(window.location.href);
    if (here.searchParams.has('token')) {
        here.searchParams.delete('token');
        history.replaceState(null, '', here.pathname + here.search + here.hash);
    }
    var form = document.getElementById('search');
    var box = document.getElementById('q');
    var results = document.getElementById('results');
    if (!form || !box || !results)
        return;
    form.classList.add('live');
    var timer = 0;
    var asked = 0;
    function search() {
        var q = box.value;
        var n = ++asked;
        fetch('/results?q=' + encodeURIComponent(q), { credentials: 'same-origin' })
            .then(function (reply) {
                if (!reply.ok)
                    throw new Error(String(reply.status));
                return reply.text();
            })
            .then(function (html) {
                if (n !== asked)
                    return;
                // The server has escaped every stored value; the parsed part runs no script.
                var part = new DOMParser().parseFromString(html, 'text/html').getElementById('results');
                if (!part)
                    return;
                results.replaceChildren.apply(results, Array.prototype.slice.call(part.childNodes));
                history.replaceState(null, '', q ? '/?q=' + encodeURIComponent(q) : '/');
            })
            .catch(function () {
                form.classList.remove('live');
            });
    }
    box.addEventListener('input', function () {
        clearTimeout(timer);
        timer = setTimeout(search, 250);
    });
})();
