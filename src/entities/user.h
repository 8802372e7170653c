#pragma once

namespace simdjson::dom {
class object;
}

// The sign-in account inside a guest's user account. Nothing of it is used;
// it is read only so that a member of an unexpected type fails the search.
struct User
{
    // Fails with TypeMismatchFailure when a listed key holds another type.
    static User fromJson(simdjson::dom::object object);
};
