/*
 * Derives success from errorMessage alone, so a default-constructed ScanResult already counts as
 * one.
 */
#include "entities/scan_result.h"

bool ScanResult::isSuccess() const
{
    return errorMessage.isEmpty();
}
