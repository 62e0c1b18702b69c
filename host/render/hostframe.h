// The host's frame: what happens to the back buffer around each frame of the
// local client, and the screenshots taken of it.
//
// Pixels are made only when someone looks at them: with "-render" on the
// command line, or for a frame a screenshot awaits; in other frames the
// material system's draws are only journaled. Such a frame starts from
// black (colour 0, 0, 0, 255, far depth) or, with "host_render_testcard 1",
// from the fixed test card: eight colour bars over the top 60 % (white,
// yellow, cyan, green, magenta, red, blue, black), a grey ramp from 0 to 255
// over the next 15 %, a checker of 16-pixel squares below it, and a
// grey (128) disc of a quarter of the smaller side's radius in the middle.
// Everything is integer arithmetic: the same size gives the same pixels.
//
// Screenshots are PNG files (8-bit RGB, no time chunk: the same frame gives
// the same bytes) written in the run's write directory:
// - "screenshot [name]": screenshots/<name>.png after the next frame (without
//   a name, the map's name and the first free 4-digit count, test_room0000);
// - "devshots_screenshot <name>": screenshots/<map>_<name>.png (the running
//   map's name and '_' before the name; the name alone without a map);
// - WriteScreenshotFile: any plain .png name (zyrhost's "-screenshot FILE").
// A name with "..", a '/' or '\\', or above 64 characters prints
// "Screenshot name refused: <name>" and nothing is written; a write that
// fails prints "Couldn't write <path>". A written file prints
// "Wrote screenshots/<name>.png (<width>x<height>)".
//
// The wall time of each frame drawn with pixels (from BeginFrame to
// EndFrame, before its screenshots are written) is kept since the host
// started; "host_framestats" prints "frame cost: median %.1f ms, p99 %.1f
// ms, max %.1f ms over %d frames" on demand only.
#pragma once

#include <chrono>
#include <cstdint>

#include <functional>
#include <string>
#include <vector>

#include "host/core/costhistogram.h"
#include "host/core/hostapi.h"
#include "tier0/platform.h"

class CCommandArgs;
class CHostMaterialSystem;
class CHostTexture;
class IFileSystem;

class HOST_API CHostFrame
{
public:
	static constexpr int MAX_SCREENSHOT_NAME = 64;

	void SetMaterialSystem(CHostMaterialSystem *materials) { m_pMaterials = materials; }
	void SetFileSystem(IFileSystem *fileSystem) { m_pFileSystem = fileSystem; }
	// The running level's map name (empty without one), for screenshot names.
	void SetMapName(std::function<std::string()> mapName) { m_MapName = std::move(mapName); }
	// "-render": make pixels every frame.
	void SetRenderPixels(bool render) { m_bRenderPixels = render; }
	bool RendersPixels() const { return m_bRenderPixels || !m_Pending.empty(); }

	// Registers (or removes) the commands and settings of the frame and the
	// material system; args gives the running command's arguments.
	void RegisterCommands(bool registering, const CCommandArgs *(*args)() = nullptr);

	// Around the local client's frame: start the back buffer, and write the
	// screenshots that waited for the frame.
	void BeginFrame();
	void EndFrame();

	// The frames drawn with pixels so far, and the line "host_framestats"
	// prints about their cost.
	int PixelFrameCount() const { return static_cast<int>(m_FrameNanoseconds.Count()); }
	void PrintFrameStats() const;

	// Queues a screenshot of the next frame under screenshots/ (a developer
	// shot's name follows the map's name and '_'); an empty name takes the
	// map's name and the next count. False (with the message) for a refused name.
	// Asked for while a frame is being drawn (a command the server sent the
	// local client), it waits for the frame after: the frame under way
	// may have drawn its world without pixels already.
	bool RequestScreenshot(const char *name, bool devShot);
	int PendingScreenshots() const { return static_cast<int>(m_Pending.size() + m_NextFrame.size()); }
	// Writes the back buffer as it is to a plain .png file name in the write
	// directory.
	bool WriteScreenshotFile(const char *fileName);

	// Draws the test card into an RGBA8888 texture (depth to far).
	static void DrawTestCard(CHostTexture &target);
	// Encodes RGBA8888 pixels (alpha dropped) as a PNG file; false on failure.
	static bool EncodePng(const uint8 *rgba, int width, int height, std::vector<uint8> &png);
	// Whether a screenshot name is acceptable (see above).
	static bool IsScreenshotName(const char *name);

private:
	// Encodes the back buffer and writes it to the write directory's path.
	bool WriteBackBuffer(const std::string &path, const char *shownPath);
	std::string NextDefaultName();

	CHostMaterialSystem *m_pMaterials = nullptr;
	IFileSystem *m_pFileSystem = nullptr;
	std::function<std::string()> m_MapName;
	bool m_bRenderPixels = false;
	// Paths under the write directory, in request order.
	std::vector<std::string> m_Pending;
	// Asked for during the frame being drawn: pending from its end.
	std::vector<std::string> m_NextFrame;
	bool m_bFrameOpen = false;
	int m_nNextCount = 0;
	// The frame being drawn with pixels started then (m_bTimingFrame), and
	// the costs of such frames so far, counted in fixed memory.
	std::chrono::steady_clock::time_point m_FrameStart;
	bool m_bTimingFrame = false;
	CHostCostHistogram m_FrameNanoseconds;
};
