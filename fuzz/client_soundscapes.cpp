// The client's soundscapes: the input's text up to a line "%%" is the one
// soundscape file the manifest names; the bytes after it are audio
// parameters as the server would send them, applied one record after
// another with frames run between. Whatever the scripts nest or name and
// whatever index, bits and positions arrive, nothing may crash, hang or
// overrun, and the system stays within its eight positions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/world/soundscapesystem.h"
#include "fakeengineclient.h"
#include "memoryfilesystem.h"
#include "recordingenginesound.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
struct Setup
{
	Setup()
	{
		g_pFullFileSystem = &files;
		engine = &client;
		gpGlobals = &globals;
		files.AddFile("scripts/soundscapes_manifest.txt", "manifest { file scripts/soundscapes_fuzz.txt }");
		entity.InitNetworkedEntity(40, 1);
	}
	CMemoryFileSystem files;
	CFakeEngineClient client;
	CEngineGlobals globals = {};
	C_BaseEntity entity;
};

// One received record: index, bits, then the eight positions.
constexpr size_t kRecordBytes = 4 + 4 + 8 * 12;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 16384)
		return 0;
	static Setup setup;
	SpewOutputFunc(QuietSpew);
	const std::string input(reinterpret_cast<const char *>(data), size);
	const size_t marker = input.find("\n%%\n");
	const std::string script = input.substr(0, marker);
	setup.files.AddFile("scripts/soundscapes_fuzz.txt", script, "GAME");
	CRecordingEngineSound sound;
	enginesound = &sound;
	setup.globals.m_flCurTime = 100.0f;

	C_SoundscapeSystem system;
	if (system.InitSystem())
	{
		const uint8_t *params = marker == std::string::npos ? nullptr : data + marker + 4;
		size_t left = marker == std::string::npos ? 0 : size - marker - 4;
		for (int record = 0; record < 8; ++record)
		{
			audioparams_t received;
			received.soundscapeIndex = record == 0 ? 0 : record - 2;
			received.ent = setup.entity.GetRefEHandle();
			if (params && left >= kRecordBytes)
			{
				std::memcpy(&received.soundscapeIndex, params, 4);
				std::memcpy(&received.localBits, params + 4, 4);
				for (int i = 0; i < 8; ++i)
					std::memcpy(&received.localSound[i].x, params + 8 + 12 * i, 12);
				params += kRecordBytes;
				left -= kRecordBytes;
			}
			system.ApplyAudioParams(received);
			for (int frame = 0; frame < 4; ++frame)
			{
				setup.globals.m_flCurTime += 0.5f;
				system.FrameUpdate(0.5f);
			}
			if (system.LoopingSounds().Count() > 1024 || system.RandomSounds().Count() > 1024)
				abort();
		}
		system.ForgetCurrent();
	}
	system.Release();
	enginesound = nullptr;
	SpewOutputFunc(nullptr);
	// The file system's log of opened names would grow with every input:
	// cleared, an input frees what it allocated, so the fuzzer neither runs
	// it again nor scans the whole heap for leaks after it.
	setup.files.ClearOpenLog();
	return 0;
}
