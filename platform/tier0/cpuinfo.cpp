// Processor features from cpuid, with an override for tests.
#include "tier0/cpuinfo.h"

#include <cpuid.h>
#include <cstring>
#include <unistd.h>

namespace
{
// Collects the processor's name, feature flags and processor count once, on the first
// GetCPUInformation call, and returns that record from then on. A record set as override takes
// precedence while it is set.
CPUInformation BuildCPUInformation()
{
	CPUInformation info;
	memset(&info, 0, sizeof(info));
	info.m_Size = sizeof(info);

	unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
	// The helper returns 0 for a leaf the processor lacks, so the zeroed fields then stay as they
	// are.
	if (__get_cpuid(0, &eax, &ebx, &ecx, &edx))
	{
		// The twelve name characters come in the register order ebx, edx, ecx.
		memcpy(info.m_szProcessorID + 0, &ebx, 4);
		memcpy(info.m_szProcessorID + 4, &edx, 4);
		memcpy(info.m_szProcessorID + 8, &ecx, 4);
		info.m_szProcessorID[12] = 0;
	}
	if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
	{
		if (edx & (1u << 4))
			info.m_nFeatures |= CPU_FEATURE_RDTSC;
		if (edx & (1u << 15))
			info.m_nFeatures |= CPU_FEATURE_CMOV | CPU_FEATURE_FCMOV;
		if (edx & (1u << 23))
			info.m_nFeatures |= CPU_FEATURE_MMX;
		if (edx & (1u << 25))
			info.m_nFeatures |= CPU_FEATURE_SSE;
		if (edx & (1u << 26))
			info.m_nFeatures |= CPU_FEATURE_SSE2;
		if (edx & (1u << 28))
			info.m_nFeatures |= CPU_FEATURE_HT;
	}
	// 3DNow! is reported in the extended leaf by the processors that have it.
	if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) && eax >= 0x80000001u &&
		__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (edx & (1u << 31)))
	{
		info.m_nFeatures |= CPU_FEATURE_3DNOW;
	}

	long n = sysconf(_SC_NPROCESSORS_ONLN);
	if (n < 1)
		n = 1;
	// The count is stored in a uint8; without the cap, 256 would wrap to 0.
	if (n > 255)
		n = 255;
	info.m_nLogicalProcessors = static_cast<uint8>(n);
	info.m_nPhysicalProcessors = static_cast<uint8>(n);
	return info;
}

const CPUInformation *g_pOverride = nullptr;
} // namespace

const CPUInformation &GetCPUInformation()
{
	static const CPUInformation s_Info = BuildCPUInformation();
	return g_pOverride ? *g_pOverride : s_Info;
}

void SetCPUInformationOverride(const CPUInformation *info)
{
	// The pointer is kept, not the record, so the record must outlive its use as override. Null
	// brings back the detected one.
	g_pOverride = info;
}
