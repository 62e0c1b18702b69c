// One weapon script read through the reader and parsed into its record,
// from its plain form (".txt") and from its enciphered form (".zkx",
// deciphered block by block first), side by side.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "game_shared/player/weaponinfo.h"
#include "icefixture.h"
#include "memoryfilesystem.h"

namespace
{
const char kKey[] = "b3nCh!Ky";

// A full rifle script: every group of keys the parse reads.
const char kScript[] = R"(WeaponData
{
	"printname"	"Benchmark Rifle"
	"viewmodel"	"models/weapons/v_bench_rifle.mdl"
	"playermodel"	"models/weapons/w_bench_rifle.mdl"
	"team2viewmodel"	"models/weapons/v_bench_rifle_t2.mdl"
	"anim_prefix"	"rifle"
	"bucket"	"2"
	"bucket_position"	"1"
	"clip_size"	"30"
	"default_clip"	"30"
	"primary_ammo"	"None"
	"secondary_ammo"	"None"
	"weight"	"20"
	"item_flags"	"0"
	"ITEM_FLAG_NOAUTOSWITCHEMPTY"	"1"
	"Damage"	"33"
	"Bullets"	"1"
	"CycleTime"	"0.1"
	"Penetration"	"2.5"
	"AimFov"	"40"
	"VMFov"	"60"
	"VMAimFov"	"50"
	"VMOffsetUp"	"-1.5"
	"VMOffsetForward"	"2"
	"VMOffsetRight"	"3"
	"VMAimOffsetUp"	"-0.5"
	"VMAimOffsetForward"	"1"
	"VMAimOffsetRight"	"0"
	"SoundData"
	{
		"empty"	"Default.ClipEmpty_Rifle"
		"single_shot"	"Weapon_BenchRifle.Single"
		"reload"	"Weapon_BenchRifle.Reload"
		"special1"	"Weapon_BenchRifle.Special1"
	}
}
)";

std::string Encipher(const std::string &plain)
{
	return EncipherWithIce(plain, kKey);
}

// state.range(0): 0 plain, 1 enciphered.
void BM_WeaponScriptRead(benchmark::State &state)
{
	const bool enciphered = state.range(0) != 0;
	CMemoryFileSystem files;
	if (enciphered)
		files.AddFile("scripts/weapon_bench.zkx", Encipher(kScript));
	else
		files.AddFile("scripts/weapon_bench.txt", kScript);
	for (auto _ : state)
	{
		ResetWeaponInfoTable();
		WEAPON_FILE_INFO_HANDLE handle;
		const bool read = ReadWeaponScript(&files, "weapon_bench", &handle, enciphered ? kKey : nullptr);
		benchmark::DoNotOptimize(read);
		if (!read)
			state.SkipWithError("the script did not load");
	}
	ResetWeaponInfoTable();
	state.SetLabel(enciphered ? "enciphered .zkx" : "plain .txt");
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(kScript) - 1));
}
BENCHMARK(BM_WeaponScriptRead)->Arg(0)->Arg(1);
} // namespace
