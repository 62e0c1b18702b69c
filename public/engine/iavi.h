// The engine's video recording and playback ("VAvi001"); the client requires
// it at start-up. No operation of it is called yet.
#pragma once

#define AVI_INTERFACE_VERSION "VAvi001"

class IAvi
{
protected:
	~IAvi() = default;
};
