// A game string (string_t): an entity name, classname, model name or other
// key text as the server library's game string pool keeps it: the pool's
// copy, or null for no string. Two string_t of pooled texts are equal exactly
// when the texts are equal ignoring case. Records the engine shares with the
// server library (saved-game entity tables) carry them.
#pragma once

typedef const char *string_t;
