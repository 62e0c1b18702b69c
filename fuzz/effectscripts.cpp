// Effect scripts (env_effectscript) from any text: the script is read into
// the entity's effect list, then every effect is started twice and stopped,
// and the entities think a few ticks. Whatever the text the reading ends,
// every name, attachment and material holds at most 127 characters and is
// terminated, a trail effect makes at most one trail, and removing
// everything gives every entity's memory back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "game_shared/core/gamestringpool.h"
#include "levelclock.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectscripts.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
bool Terminated(const char (&text)[128])
{
	return memchr(text, '\0', sizeof(text)) != nullptr;
}

int CountOfClass(const char *classname)
{
	int count = 0;
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, classname); entity;
		 entity = gEntList.FindEntityOfClass(entity, classname))
		++count;
	return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 8192)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		StartLevelClock(context.Engine(), "fuzz_effectscripts");
		SetPrecacheAllowed(true);
		const std::string text(reinterpret_cast<const char *>(data), size);
		CEnvEffectsScript *script = context.Make<CEnvEffectsScript>("env_effectscript", "script");
		script->ParseScriptText(text.c_str());

		for (int i = 0; i < script->m_ScriptElements.Count(); ++i)
		{
			CEffectScriptElement &effect = script->m_ScriptElements[i];
			if (!Terminated(effect.m_szEffectName) || !Terminated(effect.m_szAttachment) ||
				!Terminated(effect.m_szMaterial))
				abort();
			const int trailsBefore = CountOfClass("env_spritetrail");
			script->StartEffect(&effect);
			script->StartEffect(&effect);
			if (CountOfClass("env_spritetrail") > trailsBefore + 1)
				abort();
			if (script->FindEffect(effect.m_szEffectName) == nullptr)
				abort();
		}
		RunLevelTicks(context.Engine(), 3);
		for (int i = 0; i < script->m_ScriptElements.Count(); ++i)
			script->StopEffect(&script->m_ScriptElements[i]);
		RunLevelTicks(context.Engine(), 3);

		SetPrecacheAllowed(false);
		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
