// The engine's colour-correction system: a set of colour lookups, each with
// a weight, blended over the frame by the colour-correction material.
//
// Lookup indices run from 0 to GetNumLookups() - 1; index -1 asks for the
// default weight (the share of the uncorrected colour). An index outside
// those answers 0.
#pragma once

#define COLOR_CORRECTION_INTERFACE_VERSION "COLORCORRECTION_VERSION_1"

class IColorCorrectionSystem
{
public:
	// Made before the weights are read for a frame's pass, and after they
	// are handed to the material; what they do is the engine's business.
	virtual void ResetLookupWeights() {}
	virtual void CommitLookupWeights() {}
	// The lookups active now and their weights.
	virtual int GetNumLookups() { return 0; }
	virtual float GetLookupWeight(int index) { return 0.0f; }
	virtual int AddLookup(const char *name) { return -1; }
	virtual void LockLookup(int handle) {}
	// True when the file was found and read.
	virtual bool LoadLookup(int handle, const char *fileName) { return false; }
	virtual void UnlockLookup(int handle) {}
	virtual void SetLookupWeight(int handle, float weight) {}

protected:
	~IColorCorrectionSystem() = default;
};
