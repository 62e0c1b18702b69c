// Helpers of the choreography tests: a scene read from text through the
// host's token source, and a callback that records what a playback tells it.
//
//	std::unique_ptr<CChoreoScene> scene = SceneFromText("actor \"a\" { }");
//	CRecordingCallback callback;  // scene->SetEventCallback(&callback)
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/ichoreoeventcallback.h"
#include "host/studiomodel/scenetokens.h"

inline std::unique_ptr<CChoreoScene> SceneFromText(const std::string &text, const char *fileName = "scenes/test.vcd")
{
	CHostSceneTokens tokens(text);
	auto scene = std::make_unique<CChoreoScene>(nullptr);
	scene->ParseText(fileName, &tokens);
	return scene;
}

// Records "start <name> <time>", "process ...", "end ..." and "finished? ..."
// with the scene time of each call (two decimals).
class CRecordingCallback final : public IChoreoEventCallback
{
public:
	void OnEventStart(float time, CChoreoScene *, CChoreoEvent *event) override { Record("start", time, event); }
	void OnEventEnd(float time, CChoreoScene *, CChoreoEvent *event) override { Record("end", time, event); }
	void OnEventProcess(float time, CChoreoScene *, CChoreoEvent *event) override { Record("process", time, event); }
	bool IsEventFinished(float time, CChoreoScene *, CChoreoEvent *event) override
	{
		Record("finished?", time, event);
		return m_Unfinished.count(event->Name()) == 0;
	}

	std::vector<std::string> TakeLog()
	{
		std::vector<std::string> log;
		log.swap(m_Log);
		return log;
	}
	std::set<std::string> m_Unfinished;

private:
	void Record(const char *what, float time, CChoreoEvent *event)
	{
		char line[256];
		snprintf(line, sizeof(line), "%s %s %.2f", what, event->Name(), time);
		m_Log.push_back(line);
	}
	std::vector<std::string> m_Log;
};
