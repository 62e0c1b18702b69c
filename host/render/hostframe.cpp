#include "host/render/hostframe.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "engine/icvar.h"
#include "engine/ifilesystem.h"
#include "host/core/hostconsole.h"
#include "host/render/materialsystem.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
ConVar host_render_testcard("host_render_testcard", "0", FCVAR_UNLINKED,
	"1: frames the host renders start from its test card instead of black");

CHostFrame *s_pCommandFrame = nullptr;
const CCommandArgs *(*s_pfnArgs)() = nullptr;

const char *CommandArg(int index)
{
	const CCommandArgs *args = s_pfnArgs ? s_pfnArgs() : nullptr;
	return args && args->ArgC() > index ? args->Arg(index) : nullptr;
}

void ScreenshotCommand()
{
	if (!s_pCommandFrame)
		return;
	const char *name = CommandArg(1);
	s_pCommandFrame->RequestScreenshot(name ? name : "", false);
}

void DevshotsScreenshotCommand()
{
	if (!s_pCommandFrame)
		return;
	const char *name = CommandArg(1);
	if (!name || !name[0])
	{
		Msg("Usage: devshots_screenshot <name>\n");
		return;
	}
	s_pCommandFrame->RequestScreenshot(name, true);
}

ConCommand screenshot_command("screenshot", ScreenshotCommand,
	"Write the next frame to screenshots/<name>.png (default: the map's name and a count)", FCVAR_UNLINKED);
void FrameStatsCommand()
{
	if (s_pCommandFrame)
		s_pCommandFrame->PrintFrameStats();
}

ConCommand host_framestats_command("host_framestats", FrameStatsCommand,
	"Print the median, 99th percentile and maximum wall time of the frames drawn with pixels", FCVAR_UNLINKED);
ConCommand devshots_screenshot_command("devshots_screenshot", DevshotsScreenshotCommand,
	"Write the next frame to screenshots/<map>_<name>.png", FCVAR_UNLINKED);

// PNG bytes written to memory.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
	auto *out = static_cast<std::vector<uint8> *>(png_get_io_ptr(png));
	out->insert(out->end(), data, data + length);
}

void IgnorePngFlush(png_structp) {}

// libpng reports an error through longjmp; the host throws no exceptions.
void PngError(png_structp png, png_const_charp message)
{
	Warning("PNG: %s\n", message);
	png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}
} // namespace

void CHostFrame::RegisterCommands(bool registering, const CCommandArgs *(*args)())
{
	ConCommandBase *const commands[] = {&screenshot_command, &devshots_screenshot_command, &host_render_testcard,
		&host_framestats_command};
	for (ConCommandBase *command : commands)
	{
		if (registering)
			GetCVarIF()->RegisterConCommandBase(command);
		else
			GetCVarIF()->UnregisterConCommandBase(command);
	}
	CHostMaterialSystemHardwareConfig::RegisterSettings(registering);
	if (registering)
	{
		s_pCommandFrame = this;
		s_pfnArgs = args;
	}
	else if (s_pCommandFrame == this)
	{
		s_pCommandFrame = nullptr;
		s_pfnArgs = nullptr;
	}
}

bool CHostFrame::IsScreenshotName(const char *name)
{
	if (!name || !name[0] || strlen(name) > MAX_SCREENSHOT_NAME)
		return false;
	return !strstr(name, "..") && !strchr(name, '/') && !strchr(name, '\\');
}

std::string CHostFrame::NextDefaultName()
{
	std::string map = m_MapName ? m_MapName() : std::string();
	if (map.empty() || !IsScreenshotName(map.c_str()))
		map = "screenshot";
	for (; m_nNextCount < 10000; ++m_nNextCount)
	{
		char name[MAX_SCREENSHOT_NAME + 16];
		snprintf(name, sizeof(name), "%s%04d", map.c_str(), m_nNextCount);
		const std::string path = std::string("screenshots/") + name + ".png";
		bool queued = false;
		for (const auto *list : {&m_Pending, &m_NextFrame})
		{
			for (const std::string &pending : *list)
				queued = queued || pending == path;
		}
		if (!queued && !(m_pFileSystem && m_pFileSystem->FileExists(path.c_str(), nullptr)))
			return name;
	}
	return std::string();
}

bool CHostFrame::RequestScreenshot(const char *name, bool devShot)
{
	std::string chosen = name ? name : "";
	if (chosen.empty() && !devShot)
	{
		chosen = NextDefaultName();
		if (chosen.empty())
		{
			Msg("Screenshot name refused: no free count\n");
			return false;
		}
	}
	if (!IsScreenshotName(chosen.c_str()))
	{
		Msg("Screenshot name refused: %s\n", chosen.c_str());
		return false;
	}
	if (devShot)
	{
		// A developer shot is named after its map, so that one run over
		// many maps keeps every map's shots apart.
		const std::string map = m_MapName ? m_MapName() : std::string();
		if (!map.empty())
			chosen = map + "_" + chosen;
		if (!IsScreenshotName(chosen.c_str()))
		{
			Msg("Screenshot name refused: %s\n", chosen.c_str());
			return false;
		}
	}
	(m_bFrameOpen ? m_NextFrame : m_Pending).push_back("screenshots/" + chosen + ".png");
	return true;
}

void CHostFrame::BeginFrame()
{
	m_bFrameOpen = true;
	m_bTimingFrame = m_pMaterials && RendersPixels();
	if (m_bTimingFrame)
		m_FrameStart = std::chrono::steady_clock::now();
	if (m_pMaterials)
	{
		m_pMaterials->NextFrame();
		m_pMaterials->SetDrawPixels(RendersPixels());
	}
	if (!m_pMaterials || !RendersPixels())
		return;
	m_pMaterials->SetRenderTarget(nullptr);
	CHostTexture &back = m_pMaterials->BackBuffer();
	if (host_render_testcard.GetInt())
	{
		DrawTestCard(back);
		return;
	}
	m_pMaterials->PushRenderTargetAndViewport(nullptr, 0, 0, back.Width(), back.Height());
	m_pMaterials->ClearColor4ub(0, 0, 0, 255);
	m_pMaterials->ClearBuffers(true, true);
	m_pMaterials->PopRenderTargetAndViewport();
}

void CHostFrame::EndFrame()
{
	if (m_bTimingFrame)
	{
		m_bTimingFrame = false;
		m_FrameNanoseconds.Add(static_cast<int64_t>(
			std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_FrameStart)
				.count()));
	}
	m_bFrameOpen = false;
	std::vector<std::string> pending;
	pending.swap(m_Pending);
	m_Pending.swap(m_NextFrame);
	for (const std::string &path : pending)
		WriteBackBuffer(path, path.c_str());
}

void CHostFrame::PrintFrameStats() const
{
	const double median = static_cast<double>(m_FrameNanoseconds.Percentile(0.5)) / 1e6;
	const double p99 = static_cast<double>(m_FrameNanoseconds.Percentile(0.99)) / 1e6;
	const double most = static_cast<double>(m_FrameNanoseconds.Max()) / 1e6;
	Msg("frame cost: median %.1f ms, p99 %.1f ms, max %.1f ms over %d frames\n", median, p99, most,
		PixelFrameCount());
}

bool CHostFrame::WriteScreenshotFile(const char *fileName)
{
	const size_t length = fileName ? strlen(fileName) : 0;
	if (!IsScreenshotName(fileName) || length < 5 || strcasecmp(fileName + length - 4, ".png") != 0)
	{
		Msg("Screenshot name refused: %s\n", fileName ? fileName : "");
		return false;
	}
	return WriteBackBuffer(fileName, fileName);
}

bool CHostFrame::WriteBackBuffer(const std::string &path, const char *shownPath)
{
	if (!m_pMaterials || !m_pFileSystem)
		return false;
	CHostTexture &back = m_pMaterials->BackBuffer();
	std::vector<uint8> png;
	bool written = EncodePng(back.Pixels().data(), back.Width(), back.Height(), png);
	if (written)
	{
		FileHandle_t file = m_pFileSystem->Open(path.c_str(), "wb", nullptr);
		written = file != nullptr;
		if (file)
		{
			written = m_pFileSystem->Write(png.data(), static_cast<int>(png.size()), file) ==
					  static_cast<int>(png.size());
			m_pFileSystem->Close(file);
		}
	}
	if (!written)
	{
		Warning("Couldn't write %s\n", shownPath);
		return false;
	}
	Msg("Wrote %s (%dx%d)\n", shownPath, back.Width(), back.Height());
	return true;
}

bool CHostFrame::EncodePng(const uint8 *rgba, int width, int height, std::vector<uint8> &png)
{
	png.clear();
	if (!rgba || width <= 0 || height <= 0)
		return false;
	png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
	if (!writer)
		return false;
	png_infop info = png_create_info_struct(writer);
	std::vector<uint8> row(static_cast<size_t>(width) * 3);
	// Set before setjmp: nothing changed after it is read after a longjmp.
	bool ok = false;
	if (info && setjmp(png_jmpbuf(writer)) == 0)
	{
		png_set_write_fn(writer, &png, AppendPngBytes, IgnorePngFlush);
		png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
			PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		// Fixed settings: the same pixels give the same bytes.
		png_set_compression_level(writer, 6);
		png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
		png_write_info(writer, info);
		for (int y = 0; y < height; ++y)
		{
			const uint8 *src = rgba + static_cast<size_t>(y) * width * 4;
			for (int x = 0; x < width; ++x)
				memcpy(&row[static_cast<size_t>(x) * 3], src + x * 4, 3);
			png_write_row(writer, row.data());
		}
		png_write_end(writer, nullptr);
		ok = true;
	}
	png_destroy_write_struct(&writer, info ? &info : nullptr);
	if (!ok)
		png.clear();
	return ok;
}

void CHostFrame::DrawTestCard(CHostTexture &target)
{
	const int width = target.Width();
	const int height = target.Height();
	if (target.Format() != IMAGE_FORMAT_RGBA8888 || width <= 0 || height <= 0)
		return;
	static const uint8 BARS[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0}, {255, 0, 255},
		{255, 0, 0}, {0, 0, 255}, {0, 0, 0}};
	const int barsEnd = height * 60 / 100;
	const int rampEnd = height * 75 / 100;
	// The disc: pixel centres within the radius, in doubled coordinates.
	const int64 radius2 = 2 * static_cast<int64>(width < height ? width : height) / 4;
	const int64 cx2 = width;
	const int64 cy2 = height;
	uint8 *pixels = target.Pixels().data();
	for (int y = 0; y < height; ++y)
	{
		for (int x = 0; x < width; ++x)
		{
			uint8 rgb[3];
			const int64 dx = 2 * x + 1 - cx2;
			const int64 dy = 2 * y + 1 - cy2;
			if (dx * dx + dy * dy <= radius2 * radius2)
				rgb[0] = rgb[1] = rgb[2] = 128;
			else if (y < barsEnd)
				memcpy(rgb, BARS[x * 8 / width], 3);
			else if (y < rampEnd)
				rgb[0] = rgb[1] = rgb[2] = static_cast<uint8>(width > 1 ? x * 255 / (width - 1) : 0);
			else
				rgb[0] = rgb[1] = rgb[2] = ((x / 16 + (y - rampEnd) / 16) & 1) ? 255 : 0;
			uint8 *pixel = pixels + (static_cast<size_t>(y) * width + x) * 4;
			pixel[0] = rgb[0];
			pixel[1] = rgb[1];
			pixel[2] = rgb[2];
			pixel[3] = 255;
		}
	}
	std::vector<float> &depth = target.Depth();
	std::fill(depth.begin(), depth.end(), 1.0f);
}
