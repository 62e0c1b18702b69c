// Screen-space effects: named full-screen passes that run after a view's
// scene. Each effect registers itself at load (ScreenEffectRegistration);
// the manager initialises and shuts them down with the level, hands them
// parameters as key-value lists, switches them on and off by name and asks
// all of them to render over a view's rectangle (whether enabled or not:
// each effect decides what its enabled flag means).
//
// Names compare without regard to case; a name that matches no effect gives
// the warning "Could not find screen space effect %s\n" and is otherwise
// ignored. The console command "set_screen_effect_param NAME KEY VALUE ..."
// hands the pairs to the named effect ("Missing hald of key/value pair.\n"
// for an odd count). The colour correction ("colorcorrection") is one such
// effect (client/view/colorcorrectioneffect.h).
#pragma once

class KeyValues;

class IScreenSpaceEffect
{
public:
	// Level start and end: acquire and release resources.
	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual void SetParameters(KeyValues *params) = 0;
	virtual void Render(int x, int y, int width, int height) = 0;
	virtual void Enable(bool enable) = 0;
	virtual bool IsEnabled() = 0;

protected:
	~IScreenSpaceEffect() = default;
};

// A static record per effect; construction pushes it onto the front of the
// library's list, so the list runs from the last registered to the first.
class ScreenEffectRegistration
{
public:
	ScreenEffectRegistration(const char *name, IScreenSpaceEffect *effect);

	const char *m_pEffectName;
	IScreenSpaceEffect *m_pEffect;
	ScreenEffectRegistration *m_pNext;

	static ScreenEffectRegistration *s_pHead;
};

class IScreenSpaceEffectManager
{
public:
	virtual void InitEffects() = 0;
	virtual void ShutdownEffects() = 0;
	virtual IScreenSpaceEffect *FindEffect(const char *name) = 0;
	virtual void SetEffectParams(IScreenSpaceEffect *effect, KeyValues *params) = 0;
	virtual void SetEffectParams(const char *name, KeyValues *params) = 0;
	virtual void EnableEffect(IScreenSpaceEffect *effect) = 0;
	virtual void EnableEffect(const char *name) = 0;
	virtual void DisableEffect(IScreenSpaceEffect *effect) = 0;
	virtual void DisableEffect(const char *name) = 0;
	virtual void DisableAllEffects() = 0;
	virtual void RenderEffects(int x, int y, int width, int height) = 0;

protected:
	~IScreenSpaceEffectManager() = default;
};

class CScreenSpaceEffectManager final : public IScreenSpaceEffectManager
{
public:
	// "-colorcorrection" or "-tools" enables "colorcorrection", "-filmgrain"
	// asks for "filmgrain"; then each effect is initialised and keeps the
	// enabled state it had before.
	void InitEffects() override;
	void ShutdownEffects() override;
	IScreenSpaceEffect *FindEffect(const char *name) override;
	void SetEffectParams(IScreenSpaceEffect *effect, KeyValues *params) override;
	void SetEffectParams(const char *name, KeyValues *params) override;
	void EnableEffect(IScreenSpaceEffect *effect) override;
	void EnableEffect(const char *name) override;
	void DisableEffect(IScreenSpaceEffect *effect) override;
	void DisableEffect(const char *name) override;
	void DisableAllEffects() override;
	void RenderEffects(int x, int y, int width, int height) override;
};

// The library's effect manager.
extern IScreenSpaceEffectManager *g_pScreenSpaceEffects;
