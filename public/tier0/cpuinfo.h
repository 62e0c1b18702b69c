// Processor information, read once from cpuid.
#pragma once

#include "tier0/platform.h"

// Feature bits of CPUInformation::m_nFeatures.
enum
{
	CPU_FEATURE_RDTSC = 0x01,
	CPU_FEATURE_CMOV = 0x02,
	CPU_FEATURE_FCMOV = 0x04,
	CPU_FEATURE_SSE = 0x08,
	CPU_FEATURE_SSE2 = 0x10,
	CPU_FEATURE_3DNOW = 0x20,
	CPU_FEATURE_MMX = 0x40,
	CPU_FEATURE_HT = 0x80,
};

struct CPUInformation
{
	int m_Size;                  // sizeof(CPUInformation)
	uint8 m_nFeatures;           // CPU_FEATURE_* bits
	uint8 m_nLogicalProcessors;
	uint8 m_nPhysicalProcessors;
	int64 m_Speed;               // clock in Hz, 0 when unknown
	char m_szProcessorID[16];    // vendor text, terminated
};

// The processor record. Tests may install an override to exercise every
// code path that depends on the features; null restores the real record.
TIER0_API const CPUInformation &GetCPUInformation();
TIER0_API void SetCPUInformationOverride(const CPUInformation *info);
