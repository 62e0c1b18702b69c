// Developer commands that exercise and show the engine's spatial partition
// and trace service: "kdtree_test" and "collision_test" fire 2500 queries or
// traces at a cloud of test points (built around the centre on the first
// run, then kept), and "voxeltree_view", "voxeltree_playerview",
// "voxeltree_box" and "voxeltree_sphere" ask the partition to show what it
// files in its tree, around the player, in a box or in a sphere.
#pragma once

#include "tier1/vector.h"

constexpr int kPartitionTestPoints = 2500;

// The test points around the centre: three accumulators step through
// radius, yaw and pitch (kept in single precision), each point lies 1024
// units from the centre toward the direction they give. doublePrecision
// takes 2π and π in double precision ("kdtree_test"), else in single
// precision ("collision_test").
void BuildPartitionTestPoints(const Vector &centre, bool doublePrecision, Vector (&points)[kPartitionTestPoints]);
