// The host's colour-correction system ("COLORCORRECTION_VERSION_1"): a list
// of lookups, each a name, the file its table came from, the table and a
// weight, and a default weight. A lookup file is a table of 32 x 32 x 32
// RGB entries, 3 bytes each (98304 bytes), red index fastest, then green,
// then blue: the colour that input colour (r, g, b) / 31 becomes. The
// host's "ColorCorrection" shader blends the tables over the frame. Entities add lookups and weigh them; tests may set
// the weights whole. Names and file names are kept to 259 characters. The two
// calls the colour-correction pass makes around reading the weights are
// counted, in order, so that tests can see them.
#pragma once

#include <string>
#include <vector>

#include "engine/icolorcorrection.h"
#include "host/core/hostapi.h"
#include "tier0/platform.h"

class IFileSystem;

class HOST_API CHostColorCorrectionSystem final : public IColorCorrectionSystem
{
public:
	void ResetLookupWeights() override;
	void CommitLookupWeights() override;
	int GetNumLookups() override { return static_cast<int>(m_Weights.size()); }
	// index -1: the default weight; outside the lookups: 0.
	float GetLookupWeight(int index) override;
	int AddLookup(const char *name) override;
	void LockLookup(int handle) override;
	bool LoadLookup(int handle, const char *fileName) override;
	void UnlockLookup(int handle) override;
	void SetLookupWeight(int handle, float weight) override;
	// Where lookup files are found (none: no file loads).
	void SetFileSystem(IFileSystem *fileSystem) { m_pFileSystem = fileSystem; }
	// A lookup's name and the file it was loaded from ("" for none).
	const std::string &LookupName(int handle) const;
	const std::string &LookupFile(int handle) const;

	// Sets the active lookups' weights (none: colour correction is off) and
	// the default weight.
	void SetLookupWeights(const std::vector<float> &weights, float defaultWeight);
	// Colour-corrects rgb (0..1 each) with lookups 0..count-1 (at most
	// MAX_BLENDED) at the given weights: the weights, none below 0 and
	// scaled down to sum to 1 when they sum to more, each take the colour
	// through their lookup's table (a lookup without a table leaves it as
	// it is), and what they leave of the default weight takes the colour
	// itself.
	static constexpr int MAX_BLENDED = 4;
	void Correct(const float *weights, int count, float defaultWeight, float *rgb) const;

	// The calls made so far: "r" for each reset, "c" for each commit.
	const std::string &Calls() const { return m_Calls; }

private:
	bool IsLookup(int handle) const { return handle >= 0 && handle < static_cast<int>(m_Weights.size()); }

	IFileSystem *m_pFileSystem = nullptr;
	std::vector<float> m_Weights;
	std::vector<std::string> m_Names;
	std::vector<std::string> m_Files;
	std::vector<std::vector<uint8>> m_Tables; // empty: no table loaded
	float m_flDefaultWeight = 1.0f;
	std::string m_Calls;
};
