/*
 * The two factories keep isEscort and escortNr consistent.
 */
#include "entities/explicit_guest.h"

ExplicitGuest ExplicitGuest::mainGuest()
{
    return ExplicitGuest{};
}

ExplicitGuest ExplicitGuest::escortAt(qint64 position)
{
    return ExplicitGuest{true, position};
}
