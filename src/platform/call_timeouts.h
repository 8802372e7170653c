#pragma once

#include <chrono>

// What a server call is for, which decides how long it may go without any
// bytes moving before the client gives up on it.
enum class CallKind {
    // A visitor lookup (by ticket or by id) and a check-in or check-out:
    // someone is waiting at the door.
    Door,
    // Sign-in, accounts, events, guest search, ...
    Other,
    // A PDF download: ticket, name tag, badge.
    Document,
};

// The time-outs of the server calls, kept in one place. A test may shorten
// them; restoreDefaults() puts the built-in values back.
namespace CallTimeouts {

// Door 10 s, Other 30 s, Document 60 s unless a test set another value.
std::chrono::milliseconds of(CallKind kind);

void setForTests(CallKind kind, std::chrono::milliseconds value);
void restoreDefaults();

} // namespace CallTimeouts
