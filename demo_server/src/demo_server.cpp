#include "demo_server.h"
