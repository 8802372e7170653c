#pragma once

#include "logging.h"


// TODO: operations of this service.
class ScannerInputService
{
public:
    ScannerInputService();

private:

    ClassLog log;
};
