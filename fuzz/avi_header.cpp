// A video file's first bytes through the host's "VAvi001": whatever they
// hold, nothing crashes or overruns; a header read has a frame count and a
// size above 0, and a video opened from it answers them, shows frames within
// its count and closes leaving nothing open.
//
// Input: the file's bytes; the last four (when there are more than 88) are
// the frame asked for, as a float.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzzcheck.h"
#include "host/render/materialsystem.h"
#include "host/render/renderservices.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	static CHostMaterialSystem materials;
	static bool sized = materials.SetBackBufferSize(16, 16);
	static CMemoryFileSystem files;
	static CHostAvi videos;
	FuzzCheck(sized);
	videos.SetServices(&materials, &files, nullptr);

	HostAviHeader header;
	const bool read = ReadAviHeader(data, size, header);
	if (read)
		FuzzCheck(header.m_nFrameCount > 0 && header.m_nWidth > 0 && header.m_nHeight > 0);

	files.AddFile("media/fuzz.avi", std::string(reinterpret_cast<const char *>(data), size), "GAME");
	const AVIMaterial_t handle = videos.CreateAVIMaterial("media/fuzz.avi", "media/fuzz.avi", "GAME");
	FuzzCheck((handle != AVIMATERIAL_INVALID) == read);
	if (handle != AVIMATERIAL_INVALID)
	{
		int width = 0, height = 0;
		videos.GetFrameSize(handle, &width, &height);
		FuzzCheck(width == header.m_nWidth && height == header.m_nHeight);
		FuzzCheck(videos.GetFrameCount(handle) == header.m_nFrameCount && videos.GetMaterial(handle));
		float frame = 0.0f;
		if (size > 92)
			memcpy(&frame, data + size - 4, sizeof(frame));
		videos.SetFrame(handle, frame);
		videos.SetFrame(handle, -frame);
		videos.DestroyAVIMaterial(handle);
	}
	FuzzCheck(videos.OpenVideos() == 0 && files.OpenFiles() == 0);
	return 0;
}
