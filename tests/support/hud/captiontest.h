// CaptionTest: the close captions over the host's own services: the panel
// system (PanelTestHost, with the test face: a character is half its font's
// height wide), a file system whose "GAME" search path is a fresh directory
// (removed at tear-down), the engine's data cache with the block cache's
// "Captions" section, a fake engine client ("english") and the client's
// globals (time 10 s, tick 100, 15 ms frames). The caption fonts are 10, 12,
// 14 and 16 pixels high (normal, italic, bold, bold italic), so a run's
// height tells its font.
//
//   class MyTest : public CaptionTest {};
//   TEST_F(MyTest, X) { WriteCaptions({{"Hi", "Hello"}}); auto *cc = MakeElement(); cc->QueueCaptionToken("hi", 1, false, false); Tick(2); }
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/asynccaptionresourcemanager.h"
#include "client/hud/hud.h"
#include "client/hud/hudclosecaption.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "host/core/hostdatacache.h"
#include "host/core/hostfilesystem.h"
#include "host/studiomodel/captioncompiler.h"
#include "panels/paneltesthost.h"
#include "tier1/appsystems.h"

class CaptionTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		ASSERT_NE(System().Services().LoadScheme("Default", kScheme), 0u);
		const char *tmp = getenv("TMPDIR");
		std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/captiontest-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		m_Dir = pattern;
		ASSERT_TRUE(m_Files.AddSearchPath(m_Dir.c_str(), "GAME"));
		System().Services().SetFileSystem(&m_Files);
		m_pEngineBefore = engine;
		m_pGlobalsBefore = gpGlobals;
		m_pFilesBefore = g_pFullFileSystem;
		m_pCacheBefore = datacache;
		engine = &m_Engine;
		gpGlobals = &m_Globals;
		g_pFullFileSystem = &m_Files;
		datacache = &m_Cache;
		m_Globals.m_flCurTime = 10.0f;
		m_Globals.m_flFrameTime = 0.015f;
		m_Globals.m_nTickCount = 100;
		g_AsyncCaptionResourceManager.InitSystem();
	}

	void TearDown() override
	{
		// The elements go with the panels under the root.
		PanelTestHost::TearDown();
		g_AsyncCaptionResourceManager.SetCaptionFiles(CUtlVector<CaptionFileRecord>());
		g_AsyncCaptionResourceManager.ShutdownSystem();
		engine = m_pEngineBefore;
		gpGlobals = m_pGlobalsBefore;
		g_pFullFileSystem = m_pFilesBefore;
		datacache = m_pCacheBefore;
		std::error_code ignored;
		std::filesystem::remove_all(m_Dir, ignored);
	}

	// Writes a file under the search path (making its directories).
	void WriteFile(const std::string &relative, const std::string &bytes, const std::string &dir = "")
	{
		const std::filesystem::path path = std::filesystem::path(dir.empty() ? m_Dir : dir) / relative;
		std::filesystem::create_directories(path.parent_path());
		std::ofstream(path, std::ios::binary) << bytes;
	}
	// The compiled caption file of (token, UTF-8 text) pairs.
	static std::string CompileCaptions(const std::vector<std::pair<std::string, std::string>> &tokens,
		int blockSize = CCaptionCompiler::DEFAULT_BLOCK_SIZE)
	{
		std::string text = "\"lang\" { \"Tokens\" {\n";
		for (const auto &[name, value] : tokens)
			text += "\"" + name + "\" \"" + value + "\"\n";
		text += "} }\n";
		CCaptionCompiler compiler;
		EXPECT_TRUE(compiler.Compile("test", text.c_str(), blockSize));
		return compiler.Bytes();
	}
	// A compiled file written out field by field (no compiler: texts of any
	// length, each at its given block and offset, the directory in the order
	// given).
	struct RawCaption
	{
		std::string name;
		std::u16string text;
		int block;
		int offset;
	};
	static std::string RawCaptionFile(const std::vector<RawCaption> &captions, int blockSize, int blockCount)
	{
		auto put32 = [](std::string &out, uint32 value) {
			for (int i = 0; i < 4; ++i)
				out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
		};
		std::string out = "VCCD";
		put32(out, 1);
		put32(out, static_cast<uint32>(blockCount));
		put32(out, static_cast<uint32>(blockSize));
		put32(out, static_cast<uint32>(captions.size()));
		const size_t dataOffset = 24 + 12 * captions.size();
		put32(out, static_cast<uint32>(dataOffset));
		std::string blocks(static_cast<size_t>(blockSize) * static_cast<size_t>(blockCount), '\0');
		for (const RawCaption &caption : captions)
		{
			const uint32 length = static_cast<uint32>((caption.text.size() + 1) * 2);
			put32(out, CaptionTokenHash(caption.name.c_str()));
			put32(out, static_cast<uint32>(caption.block));
			put32(out, static_cast<uint32>(caption.offset) | (length << 16));
			const size_t at = static_cast<size_t>(caption.block) * static_cast<size_t>(blockSize) +
							  static_cast<size_t>(caption.offset);
			for (size_t i = 0; i < caption.text.size(); ++i)
			{
				blocks[at + 2 * i] = static_cast<char>(caption.text[i] & 0xFF);
				blocks[at + 2 * i + 1] = static_cast<char>(caption.text[i] >> 8);
			}
		}
		return out + blocks;
	}
	// The English captions, and each token name known to the localisation.
	void WriteCaptions(const std::vector<std::pair<std::string, std::string>> &tokens,
		int blockSize = CCaptionCompiler::DEFAULT_BLOCK_SIZE)
	{
		WriteFile("resource/closecaption_english.dat", CompileCaptions(tokens, blockSize));
		for (const auto &token : tokens)
			System().Services().AddToken(token.first.c_str(), u"(token)");
	}

	// A caption display under the root, in the HUD's list, fonts loaded.
	CHudCloseCaption *MakeElement(int wide = 400, int tall = 200)
	{
		auto *element = new CHudCloseCaption("CHudCloseCaption");
		element->AttachToParent(Root());
		element->PlaceAndResize(0, 0, wide, tall);
		gHUD.AppendElement(element);
		element->HandleLevelStart();
		return element;
	}

	// Frames: the clock moves on, the background reads complete, the
	// display ticks.
	void Tick(CHudCloseCaption *element, int frames = 1)
	{
		for (int i = 0; i < frames; ++i)
		{
			++m_Globals.m_nTickCount;
			m_Globals.m_flCurTime += m_Globals.m_flFrameTime;
			m_Files.CompleteAsyncReads();
			element->HandleTick();
		}
	}

	static constexpr const char *kScheme = R"("Scheme"
{
	"Colors" { "FgColor" "255 255 255 255" }
	"Fonts"
	{
		"Default" { "1" { "tall" "10" } }
		"CloseCaption_Normal" { "1" { "tall" "10" } }
		"CloseCaption_Italic" { "1" { "tall" "12" } }
		"CloseCaption_Bold" { "1" { "tall" "14" } }
		"CloseCaption_BoldItalic" { "1" { "tall" "16" } }
	}
})";

	std::string m_Dir;
	CHostFileSystem m_Files;
	CHostDataCache m_Cache;
	CFakeEngineClient m_Engine;
	CEngineGlobals m_Globals{};
	IEngineClient *m_pEngineBefore = nullptr;
	CEngineGlobals *m_pGlobalsBefore = nullptr;
	IFileSystem *m_pFilesBefore = nullptr;
	IDataCache *m_pCacheBefore = nullptr;
};
