// C_BaseFlex: animated models with facial flex controllers: it receives the
// controller weights, the blink toggle and the point the eyes look at
// ("DT_BaseFlex").
#pragma once

#include "client/animation/baseanimatingoverlay.h"
#include "engine/studio.h"
#include "game_shared/animation/flexexpressions.h"

// Studio header flag of faces whose phonemes always cross-fade into the
// next one (whatever "phonemesnap" says).
#define STUDIOHDR_FLAGS_FORCE_PHONEME_CROSSFADE 0x1000

// Controller names the library registers (the working flex weights are
// sized by the engine's MAX_FLEX_DESCRIPTORS).
#define MAX_GLOBAL_FLEX_CONTROLLERS 256

// The library-wide controller numbers (names compared case-insensitively,
// never cleared): a name's number, appended when new while fewer than 256
// are registered; a new name beyond that yields 256 without being stored.
int RegisterGlobalFlexController(const char *name);
// The registered name, "" outside the table.
const char *GlobalFlexControllerName(int number);
// The working weights of the entity being set up.
extern float g_GlobalFlexWeights[MAX_FLEX_DESCRIPTORS];

// The amounts of the weak, normal and strong phoneme shapes for an emphasis
// (in that order): above 0.6 the strong shape takes over (when it exists),
// below 0.4 the weak one; in between the normal shape alone at 2 x emphasis.
void PhonemeClassAmounts(float emphasis, bool weakValid, bool strongValid, float amounts[3]);
// The weight an eye blink adds at `now` for a blink whose curve ends at
// blinkTime (0 once it has ended; rising to 1 and falling in between).
float BlinkWeight(float blinkTime, float now, float duration);

class CSpeechSentence;
class CChoreoScene;
class CChoreoEvent;

// One choreographed event a face plays: its event and scene, whether it has
// started, the ramp that fades flex animation in, and the event's target.
struct CFlexSceneEvent
{
	CChoreoEvent *m_pEvent = nullptr;
	CChoreoScene *m_pScene = nullptr;
	bool m_bStarted = false;
	float m_flWeight = 0.0f;
	CBaseHandle m_hTarget;
};

// One class of phoneme shapes: the expression file of that name holds, per
// phoneme code, the expression the mouth shows.
struct PhonemeClass
{
	char m_szClassName[64];
	bool m_bRequired;
	bool m_bChecked; // the file has been looked up (once)
	void *m_pExpressionFile;
	int m_nReserved;
	ExpressionRecord *m_pSetting; // the shape of the current phoneme
	bool m_bValid;
	float m_flAmount;
};

// The phoneme classes in order: weak, normal (required), strong.
enum
{
	PHONEME_CLASS_WEAK = 0,
	PHONEME_CLASS_NORMAL,
	PHONEME_CLASS_STRONG,
	NUM_PHONEME_CLASSES
};

class C_BaseFlex : public C_BaseAnimatingOverlay
{
public:
	typedef C_BaseAnimatingOverlay BaseClass;

	const char *GetDeclaredClassName() override { return "C_BaseFlex"; }
	const char *GetNetworkClassName() override { return "C_BaseFlex"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	C_BaseFlex();
	~C_BaseFlex() override;
	C_BaseFlex(const C_BaseFlex &) = delete;
	C_BaseFlex &operator=(const C_BaseFlex &) = delete;

	// The model the face's controllers come from (set when the model is): the
	// controller numbers are reset, the smoothed weights made again (one per
	// flex descriptor) and the weight history sized to the controllers.
	void AttachFlexModel(StudioModelHeader *model);
	// A new model: the animating entity's set-up, then the face takes the
	// model's studio header.
	void OnModelChanged() override;
	// This frame's flex-descriptor weights from the networked controller
	// values and the blink, through the model's flex rules, smoothed when
	// "flex_smooth" is on; the first flexCount go to weights and all of them
	// to the model renderer. A model over 64 controllers or 1,024
	// descriptors gets none (one warning per model).
	void BuildFlexWeights(int flexCount, float *weights) override;
	// Tools recording: the controller weights with the blink (no flex rules,
	// no smoothing) and the eyes' target, stored under "baseflex".
	void GetToolRecordingState(KeyValues *message) override;
	// A voice sound comes from the mouth, when the model has a "mouth"
	// attachment; any other from where the base says.
	bool GetSoundPlacement(Vector *origin, QAngle *angles, float *radius, const Vector *listenerOrigin = nullptr,
		int channel = 0) override;
	// The model's flex rules over g_GlobalFlexWeights into the descriptor
	// weights (when "flex_rules" is on).
	virtual void RunFlexRules(float *descriptorWeights);
	// Aims the eyes: the view target, seen from the model's "eyes"
	// attachment and turned by the eye controllers' weights, is kept within
	// 30 degrees of the eyes' forward axis at its own distance; the point
	// goes to the model renderer and is returned (the zero vector, not
	// given to the renderer, without a model or when the attachment cannot
	// be placed).
	virtual Vector SetEyeControllers(StudioModelHeader *model);
	StudioModelHeader *FlexModel() const { return m_pFlexModel; }
	// The model's own controller with that name (case ignored); 0 when none
	// matches.
	int FindFlexController(const char *name);
	// Stores a controller's value as a fraction of its range (0..1); nothing
	// for a controller outside the model's.
	void SetFlexWeight(int controller, float value);
	float GetFlexWeight(int controller);
	// The per-file key mapping: each key of the expression file to the
	// model's controller of that name, made once per file.
	void EnsureControllerMapping(void *file);
	// A file key's controller; -1 (with a warning) when the key or the
	// mapping is missing.
	int FlexControllerLocalToGlobal(void *file, int key);

	// Adds the named setting of the expression file (a group picks a new
	// member first when the expression is new) into g_GlobalFlexWeights,
	// each entry's weight times the scale at its mapped controller; a group
	// that leads to no plain setting adds nothing.
	void AddFlexSetting(const char *name, float scale, void *file, bool newExpression);

	// Lip-sync: adds the phoneme shapes of the sentences the entity's voice
	// sources are speaking (from the engine) into g_GlobalFlexWeights.
	void AddVoicePhonemes(StudioModelHeader *model);
	// The shapes of a sentence's phonemes around time t, each weighted by
	// the part of the filter window [t, t + filter] it covers.
	void AddSentencePhonemes(StudioModelHeader *model, float emphasis, CSpeechSentence *sentence, float t,
		float filter, bool newExpression);
	// One phoneme's shapes: the normal one, and the weak or strong one as
	// the emphasis says, each scaled. Nothing when the normal class has no
	// shape for the code.
	void AddPhonemeShape(float emphasis, int code, float scale, bool newExpression);

	// Choreographed events played on this face (by the client's scenes):
	// flex animation moves its controllers towards the event's tracks,
	// expressions add their settings. Events of other kinds are refused.
	void AddSceneEvent(CChoreoScene *scene, CChoreoEvent *event, C_BaseEntity *target = nullptr);
	void RemoveSceneEvent(CChoreoScene *scene, CChoreoEvent *event, bool cancelled);
	// Without a scene every event goes at once (none is finished); with one,
	// its events are finished and removed, the last first.
	void ClearSceneEvents(CChoreoScene *scene, bool cancelled);
	bool CheckSceneEvent(float time, CChoreoScene *scene, CChoreoEvent *event);
	// The scenes the face takes part in (each once).
	void AddToSceneList(CChoreoScene *scene);
	void RemoveFromSceneList(CChoreoScene *scene);
	virtual bool BeginSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	// One pass over the events: with flex animation, the controllers first
	// decay to 95 %, then the flex-animation events move them; without, the
	// expression events add their settings.
	virtual void RunSceneEvents(bool flexAnimation);
	virtual bool ProcessSceneEvent(bool flexAnimation, CFlexSceneEvent *record, CChoreoScene *scene,
		CChoreoEvent *event);
	virtual bool FinishSceneEvent(CFlexSceneEvent *record, bool cancelled) { return true; }
	virtual bool CheckSceneEventDone(CFlexSceneEvent *record, float time, CChoreoScene *scene, CChoreoEvent *event)
	{
		return true;
	}
	int SceneEventCount() const { return m_SceneEventList.Count(); }
	CFlexSceneEvent &SceneEventAt(int i) { return m_SceneEventList[i]; }
	int SceneCount() const { return m_SceneList.Count(); }

	Vector m_viewtarget{0.0f, 0.0f, 0.0f};
	float m_flexWeight[MAX_FLEX_WEIGHTS] = {};
	int m_blinktoggle = 0;

	CInterpolatedVar<Vector> m_iv_viewtarget{"C_BaseFlex::m_iv_viewtarget"};
	CInterpolatedVarArray<float, MAX_FLEX_WEIGHTS> m_iv_flexWeight{"C_BaseFlex:m_iv_flexWeight"};
	float m_flBlinkTime = 0.0f;
	int m_nPrevBlinkToggle = 0;
	int m_iBlinkController = -1;
	// The model's "mouth" attachment (0 or less: none).
	int m_iMouthAttachment = 0;
	int m_iEyeUpDownController = -1;
	int m_iEyeRightLeftController = -1;
	CUtlVector<float> m_DelayedFlexWeights;
	PhonemeClass m_PhonemeClasses[NUM_PHONEME_CLASSES];
	CUtlVector<CFlexSceneEvent> m_SceneEventList;
	CUtlVector<CChoreoScene *> m_SceneList;

private:
	void ApplyFlexAnimation(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	void ApplyExpression(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);

	// Whether the model's face is within the networked and working limits.
	bool FlexLimitsHold(StudioModelHeader *model);
	// The controller weights of the frame in g_GlobalFlexWeights: the scene
	// events, the networked values, the expressions, the blink and the
	// lip-sync. False (nothing more to do) without a model or controllers. A
	// recording sets the blink weight to the blink alone.
	bool SetUpGlobalFlexWeights(bool forTools);

	StudioModelHeader *m_pFlexModel = nullptr;
	CExpressionKeyMappings m_KeyMappings;
};
