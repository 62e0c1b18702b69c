#include "host/render/colorcorrectionsystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ifilesystem.h"
#include "tier0/dbg.h"

namespace
{
// The call record keeps at most this many entries (the newest are dropped).
constexpr size_t kMaxCallRecord = 4096;
constexpr size_t kMaxName = 259;
// Lookups added beyond this are refused (the material blends four).
constexpr size_t kMaxLookups = 64;
const std::string kNone;
// Entries along each axis of a lookup table.
constexpr int kTableSide = 32;
constexpr unsigned int kTableBytes = kTableSide * kTableSide * kTableSide * 3;

// The table's colour for rgb (0..1 each), interpolated between the eight
// entries around it.
void LookUp(const std::vector<uint8> &table, const float *rgb, float *out)
{
	int low[3], high[3];
	float frac[3];
	for (int c = 0; c < 3; ++c)
	{
		const float at = std::clamp(rgb[c], 0.0f, 1.0f) * (kTableSide - 1);
		low[c] = std::min(static_cast<int>(at), kTableSide - 1);
		high[c] = std::min(low[c] + 1, kTableSide - 1);
		frac[c] = at - static_cast<float>(low[c]);
	}
	out[0] = out[1] = out[2] = 0.0f;
	for (int corner = 0; corner < 8; ++corner)
	{
		float weight = 1.0f;
		int index[3];
		for (int c = 0; c < 3; ++c)
		{
			const bool up = (corner >> c) & 1;
			index[c] = up ? high[c] : low[c];
			weight *= up ? frac[c] : 1.0f - frac[c];
		}
		const size_t entry = (static_cast<size_t>(index[2]) * kTableSide + index[1]) * kTableSide + index[0];
		for (int c = 0; c < 3; ++c)
			out[c] += weight * static_cast<float>(table[entry * 3 + c]) / 255.0f;
	}
}
} // namespace

void CHostColorCorrectionSystem::ResetLookupWeights()
{
	if (m_Calls.size() < kMaxCallRecord)
		m_Calls += 'r';
}

void CHostColorCorrectionSystem::CommitLookupWeights()
{
	if (m_Calls.size() < kMaxCallRecord)
		m_Calls += 'c';
}

float CHostColorCorrectionSystem::GetLookupWeight(int index)
{
	if (index == -1)
		return m_flDefaultWeight;
	if (index < 0 || index >= static_cast<int>(m_Weights.size()))
		return 0.0f;
	return m_Weights[static_cast<size_t>(index)];
}

void CHostColorCorrectionSystem::SetLookupWeights(const std::vector<float> &weights, float defaultWeight)
{
	m_Weights = weights;
	m_Names.resize(m_Weights.size());
	m_Files.resize(m_Weights.size());
	m_Tables.resize(m_Weights.size());
	m_flDefaultWeight = defaultWeight;
}

int CHostColorCorrectionSystem::AddLookup(const char *name)
{
	if (!name)
		return -1;
	const std::string key(name, strnlen(name, kMaxName));
	for (size_t i = 0; i < m_Names.size(); ++i)
		if (m_Names[i] == key)
			return static_cast<int>(i);
	if (m_Weights.size() >= kMaxLookups)
		return -1;
	m_Weights.push_back(0.0f);
	m_Names.push_back(key);
	m_Files.emplace_back();
	m_Tables.emplace_back();
	return static_cast<int>(m_Weights.size() - 1);
}

void CHostColorCorrectionSystem::LockLookup(int handle) {}

bool CHostColorCorrectionSystem::LoadLookup(int handle, const char *fileName)
{
	if (!IsLookup(handle) || !fileName)
		return false;
	const std::string file(fileName, strnlen(fileName, kMaxName));
	FileHandle_t in = m_pFileSystem ? m_pFileSystem->Open(file.c_str(), "rb", "GAME") : nullptr;
	if (!in)
		return false;
	std::vector<uint8> table;
	bool ok = m_pFileSystem->Size(in) == kTableBytes;
	if (ok)
	{
		table.resize(kTableBytes);
		ok = m_pFileSystem->Read(table.data(), static_cast<int>(kTableBytes), in) == static_cast<int>(kTableBytes);
	}
	m_pFileSystem->Close(in);
	if (!ok)
	{
		Warning("Colour-correction lookup \"%s\" is not a 32x32x32 RGB table\n", file.c_str());
		return false;
	}
	m_Files[static_cast<size_t>(handle)] = file;
	m_Tables[static_cast<size_t>(handle)] = std::move(table);
	return true;
}

void CHostColorCorrectionSystem::Correct(const float *weights, int count, float defaultWeight, float *rgb) const
{
	count = std::clamp(count, 0, std::min(MAX_BLENDED, static_cast<int>(m_Tables.size())));
	float used[MAX_BLENDED];
	float total = 0.0f;
	for (int i = 0; i < count; ++i)
	{
		used[i] = std::isfinite(weights[i]) ? std::max(weights[i], 0.0f) : 0.0f;
		total += used[i];
	}
	const float scale = total > 1.0f ? 1.0f / total : 1.0f;
	const float own = std::isfinite(defaultWeight) ? std::max(defaultWeight - total * scale, 0.0f) : 0.0f;
	float out[3] = {rgb[0] * own, rgb[1] * own, rgb[2] * own};
	for (int i = 0; i < count; ++i)
	{
		const float weight = used[i] * scale;
		if (weight <= 0.0f)
			continue;
		const std::vector<uint8> &table = m_Tables[static_cast<size_t>(i)];
		float looked[3] = {rgb[0], rgb[1], rgb[2]};
		if (!table.empty())
			LookUp(table, rgb, looked);
		for (int c = 0; c < 3; ++c)
			out[c] += weight * looked[c];
	}
	for (int c = 0; c < 3; ++c)
		rgb[c] = out[c];
}

void CHostColorCorrectionSystem::UnlockLookup(int handle) {}

void CHostColorCorrectionSystem::SetLookupWeight(int handle, float weight)
{
	if (IsLookup(handle))
		m_Weights[static_cast<size_t>(handle)] = weight;
}

const std::string &CHostColorCorrectionSystem::LookupName(int handle) const
{
	return IsLookup(handle) ? m_Names[static_cast<size_t>(handle)] : kNone;
}

const std::string &CHostColorCorrectionSystem::LookupFile(int handle) const
{
	return IsLookup(handle) ? m_Files[static_cast<size_t>(handle)] : kNone;
}
