// Pending: the receivers of these slots.
#include "client/effects/tempentssystem.h"

void C_TempEntsSystem::BeamEntPoint(IRecipientFilter &filter, float delay, int startEntity, const Vector *start, int endEntity,
		const Vector *end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
		float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
}

void C_TempEntsSystem::BeamEnts(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex,
		int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength, float amplitude, int r,
		int g, int b, int a, int speed)
{
}

void C_TempEntsSystem::BeamPoints(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end, int modelIndex,
		int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
		float amplitude, int r, int g, int b, int a, int speed)
{
}

void C_TempEntsSystem::BeamLaser(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex,
		int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength, float amplitude, int r,
		int g, int b, int a, int speed)
{
}

void C_TempEntsSystem::BeamRing(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex,
		int startFrame, int frameRate, float life, float width, int spread, float amplitude, int r, int g, int b,
		int a, int speed, int flags)
{
}

void C_TempEntsSystem::BeamRingPoint(IRecipientFilter &filter, float delay, const Vector *center, float startRadius, float endRadius,
		int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, int spread,
		float amplitude, int r, int g, int b, int a, int speed, int flags)
{
}

void C_TempEntsSystem::BeamSpline(IRecipientFilter &filter, float delay, int count, const Vector *points)
{
}
