/*
 * Keeps the screen-space effects in one linked list, built by static registration records, and
 * drives them through a manager that has no state of its own. Manager calls by name go through
 * FindEffect and pass its answer to the overload taking a pointer, which ignores null, so an
 * unknown name costs a warning and nothing else. The console command feeds the same path with a
 * temporary key-value list.
 */
#include "client/view/screenspaceeffects.h"

#include "client/core/engineinterfaces.h"
#include "engine/iengineclient.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

// A constant initialiser takes effect before constructors of static objects run, so records in
// other source files can link themselves in whatever their order.
ScreenEffectRegistration *ScreenEffectRegistration::s_pHead = nullptr;

// The name pointer is stored, not copied, so the string must live as long as the record.
ScreenEffectRegistration::ScreenEffectRegistration(const char *name, IScreenSpaceEffect *effect)
	: m_pEffectName(name), m_pEffect(effect), m_pNext(s_pHead)
{
	s_pHead = this;
}

namespace
{
CScreenSpaceEffectManager s_ScreenSpaceEffectManager;

// set_screen_effect_param NAME KEY VALUE [KEY VALUE ...]
void CC_SetScreenEffectParam()
{
	if (!engine)
		return;
	const int words = engine->Cmd_Argc();
	if (words < 4)
		return;
	// The command and effect names take two words. Six words make 2 pairs and 2 * 2 + 2 = 6
	// matches; five make 1 pair, and 4 does not match, so the whole command is dropped.
	const int pairs = (words - 2) / 2;
	if (words != 2 * pairs + 2)
	{
		Msg("Missing hald of key/value pair.\n");
		return;
	}
	KeyValues *params = new KeyValues("params");
	for (int i = 0; i < pairs; ++i)
		params->WriteString(engine->Cmd_Argv(2 + 2 * i), engine->Cmd_Argv(3 + 2 * i));
	s_ScreenSpaceEffectManager.SetEffectParams(engine->Cmd_Argv(1), params);
	// The list is destroyed once the call returns, so an effect must take what it needs during
	// SetParameters.
	params->Destroy();
}
ConCommand set_screen_effect_param("set_screen_effect_param", CC_SetScreenEffectParam,
	"Set a parameter for one of the screen space effects.", FCVAR_CHEAT);
} // namespace

IScreenSpaceEffectManager *g_pScreenSpaceEffects = &s_ScreenSpaceEffectManager;

void CScreenSpaceEffectManager::InitEffects()
{
	// The switches are applied before the loop so that the enabled state saved there includes
	// them.
	if (CommandLine_Tier0()->FindParm("-colorcorrection") || CommandLine_Tier0()->FindParm("-tools"))
		EnableEffect(FindEffect("colorcorrection"));
	if (CommandLine_Tier0()->FindParm("-filmgrain"))
		EnableEffect(FindEffect("filmgrain"));
	for (ScreenEffectRegistration *record = ScreenEffectRegistration::s_pHead; record; record = record->m_pNext)
	{
		IScreenSpaceEffect *effect = record->m_pEffect;
		// Init may change the effect's flag, so the state is saved before it and put back after.
		const bool enabled = effect->IsEnabled();
		effect->Init();
		effect->Enable(enabled);
	}
}

void CScreenSpaceEffectManager::ShutdownEffects()
{
	for (ScreenEffectRegistration *record = ScreenEffectRegistration::s_pHead; record; record = record->m_pNext)
		record->m_pEffect->Shutdown();
}

IScreenSpaceEffect *CScreenSpaceEffectManager::FindEffect(const char *name)
{
	for (ScreenEffectRegistration *record = ScreenEffectRegistration::s_pHead; record; record = record->m_pNext)
	{
		// A null name matches nothing and ends in the warning. Of two effects with the same name,
		// the one registered last is found.
		if (name && !V_CompareNoCase(record->m_pEffectName, name))
			return record->m_pEffect;
	}
	Warning("Could not find screen space effect %s\n", name ? name : "");
	return nullptr;
}

void CScreenSpaceEffectManager::SetEffectParams(IScreenSpaceEffect *effect, KeyValues *params)
{
	if (effect)
		effect->SetParameters(params);
}

void CScreenSpaceEffectManager::SetEffectParams(const char *name, KeyValues *params)
{
	SetEffectParams(FindEffect(name), params);
}

void CScreenSpaceEffectManager::EnableEffect(IScreenSpaceEffect *effect)
{
	if (effect)
		effect->Enable(true);
}

void CScreenSpaceEffectManager::EnableEffect(const char *name)
{
	EnableEffect(FindEffect(name));
}

void CScreenSpaceEffectManager::DisableEffect(IScreenSpaceEffect *effect)
{
	if (effect)
		effect->Enable(false);
}

void CScreenSpaceEffectManager::DisableEffect(const char *name)
{
	DisableEffect(FindEffect(name));
}

void CScreenSpaceEffectManager::DisableAllEffects()
{
	for (ScreenEffectRegistration *record = ScreenEffectRegistration::s_pHead; record; record = record->m_pNext)
		record->m_pEffect->Enable(false);
}

void CScreenSpaceEffectManager::RenderEffects(int x, int y, int width, int height)
{
	// Effects render from the last registered to the first. C++ does not fix that order between
	// source files, so an effect should not depend on another having run.
	for (ScreenEffectRegistration *record = ScreenEffectRegistration::s_pHead; record; record = record->m_pNext)
		record->m_pEffect->Render(x, y, width, height);
}
