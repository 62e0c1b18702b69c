// The beam entity's networked attachments: the server's beams send up to
// this many attached entities and attachment indices, the client's beams
// draw through them.
#pragma once

constexpr int MAX_BEAM_ENTS = 10;
