// How many animation overlay layers an entity has: the server's layered
// entities send that many layer records, the client's receive and blend them.
#pragma once

// Layers an entity may have; an order of MAX_OVERLAYS marks an inactive
// layer, which is not blended.
#define MAX_OVERLAYS 15
