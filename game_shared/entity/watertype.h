// The liquid an entity is in, as both game libraries keep it: the water type
// (bit 0: water, bit 1: slime) and the contents bits it stands for.
#pragma once

#include "engine/contents.h"

inline int WaterTypeContents(unsigned char waterType)
{
	return ((waterType & 1) ? CONTENTS_WATER : 0) | ((waterType & 2) ? CONTENTS_SLIME : 0);
}

inline unsigned char ContentsWaterType(int contents)
{
	return static_cast<unsigned char>(((contents & CONTENTS_WATER) ? 1 : 0) | ((contents & CONTENTS_SLIME) ? 2 : 0));
}
