#pragma once

#include <QString>

// Who signed in where: the e-mail address of the sign-in and the origin
// (scheme, host and port) of the server that issued its tokens. Empty texts
// when unknown.
struct SignInAccount
{
    QString email;
    QString origin;

    bool isKnown() const { return !email.isEmpty() && !origin.isEmpty(); }
    bool operator==(const SignInAccount &other) const = default;
    // The same person at the same server: e-mail addresses compared as a
    // server does, without blanks around and regardless of case.
    bool isSameAs(const SignInAccount &other) const;

    // "https://host:443" for any address of that server; empty for an
    // address without scheme or host.
    static QString originOf(const QString &url);
};
