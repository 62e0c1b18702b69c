// "sharedehandle.h": the typed entity handle (CHandle) of the library the
// shared source is compiled into; on the client it resolves through the
// client entity list.
#pragma once

#include "client/core/entity/ehandle.h"
