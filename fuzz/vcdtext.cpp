// Scene text (.vcd) as read from files and imported events: any text reads
// into a scene without crashing, hanging or leaking; the scene then prints
// its dump, plays from start to end, is written back, and what was written
// reads again. Import runs on the same text into the scene's first channel.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreoscene.h"
#include "host/studiomodel/scenetokens.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
void Discard(const char *)
{
}

CChoreoScene *Read(const std::string &text)
{
	CHostSceneTokens tokens(text);
	CChoreoScene *scene = new CChoreoScene(nullptr);
	scene->SetPrintFunction(Discard);
	scene->ParseText("scenes/fuzz.vcd", &tokens);
	return scene;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const bool quiet = (SpewOutputFunc(QuietSpew), true);
	(void)quiet;
	const std::string text(reinterpret_cast<const char *>(data), size);

	CMemoryFileSystem files;
	g_pFullFileSystem = &files;

	CChoreoScene *scene = Read(text);
	scene->Print();

	scene->ResetPlayback();
	const float start = scene->EarliestTime();
	const float end = scene->LatestTime();
	for (int step = 0; step <= 16; ++step)
		scene->Advance(start + (end - start) * static_cast<float>(step) / 16.0f);
	scene->ResumeAfterSection();

	scene->WriteTextFile("scenes/out.vcd");
	delete Read(files.FileContents("scenes/out.vcd"));

	CHostSceneTokens imported(text);
	CChoreoActor *actor = scene->ActorAt(0);
	scene->ImportEvents(&imported, actor, actor ? actor->ChannelAt(0) : nullptr);
	scene->Print();
	delete scene;

	g_pFullFileSystem = nullptr;
	return 0;
}
