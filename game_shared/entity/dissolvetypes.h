// The kinds of dissolve an entity dissolver carries in its "dissolvetype"
// (networked as m_nDissolveType): the server times and ends the effect by
// them and the client draws it by them, so both read these values.
#pragma once

constexpr int ENTITY_DISSOLVE_NORMAL = 0;
// Electrical: an AI character is first replaced by a ragdoll that twitches
// while it dissolves; the client arcs over it, faster for the first kind.
constexpr int ENTITY_DISSOLVE_ELECTRICAL = 1;
constexpr int ENTITY_DISSOLVE_ELECTRICAL_LIGHT = 2;
// The core (quick) dissolve, on the faster timing.
constexpr int ENTITY_DISSOLVE_CORE = 3;
