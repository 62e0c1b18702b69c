// Spatial queries over entities.
#pragma once

#define SPATIAL_PARTITION_INTERFACE_VERSION "SpatialPartition001"

class ISpatialPartition
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~ISpatialPartition() = default;
};
