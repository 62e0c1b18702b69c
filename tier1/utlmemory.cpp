#include "tier1/utlmemory.h"

int UtlMemory_CalcNewAllocationCount(int allocationCount, int growSize, int needed, int bytesItem)
{
	if (growSize > 0)
		return ((needed + growSize - 1) / growSize) * growSize;

	int count = allocationCount;
	if (count <= 0)
	{
		// Start with about 32 bytes' worth of elements, at least one.
		count = (31 + bytesItem) / bytesItem;
		if (count < 1)
			count = 1;
	}
	while (count < needed)
	{
		// Doubling must not overflow: stop at the exact need near the limit.
		if (count > 0x3FFFFFFF)
		{
			count = needed;
			break;
		}
		count *= 2;
	}
	return count;
}
