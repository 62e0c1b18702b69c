// The member operations both libraries' entity classes take from the same
// sources, declared once: the think schedule (game_shared/entity/
// baseentity_think.cpp), the movement steps (baseentity_movement.cpp), the
// sound emission (game_shared/sound/soundemittersystem_entity.cpp) and the
// prediction seed (game_shared/util/seededrandom.cpp). Each library's entity
// class (server/core/entity/baseentity.h, client/core/entity/baseentity.h)
// includes this file in its public section, so there is no include guard.
// It declares operations only, none of them virtual: the classes keep their
// own field and virtual-slot order.

	// ------------------------------------------------------------------
	// Think functions and contexts. Besides the main think (m_pfnThink,
	// m_nNextThinkTick) an entity has any number of think contexts, each a
	// named think with its own function and schedule, in m_aThinkFunctions
	// in the order first named; they are never removed. "context" is a
	// context name, null for the main think; "index" a position in
	// m_aThinkFunctions, -1 for the main think. Schedules are whole ticks (a
	// time t is the tick (int)(t / tick interval + 0.5)); the time -1 and the
	// tick -1 mean never, and a tick of 0 or below never runs. A time that
	// falls on tick 0 (the level's start, before its first frame) is
	// scheduled for tick 1: it runs in the first frame. Context names are
	// told apart by their first 32 characters, letter case included.

	// Without a context only stores the main think function (the time is not
	// used). With one (added when new) stores its function and, when the time
	// is not 0, schedules it. Returns the function.
	BASEPTR SetThinkContext(BASEPTR function, float time, const char *context);
	// Schedules the main think or the context (added when new).
	void ScheduleThink(float time, const char *context = nullptr);
	void ScheduleThinkAt(int index, float time);
	// Stores the tick of the time as the last-think tick.
	void StampLastThink(int index, float time);
	int NextThinkTickAt(int index) const;
	// -1 for an unknown context or never (a tick of 0 or less).
	int NextThinkTickOf(const char *context = nullptr) const;
	float NextThinkTimeOrNever(const char *context = nullptr) const;
	// The last-think time (tick x tick interval) and tick; an unknown context
	// has never thought: -1 for both.
	float LastThinkSeconds(const char *context = nullptr) const;
	int LastThinkTickOf(const char *context = nullptr) const;
	// Whether the main think or any context has a tick above 0.
	bool HasPendingThink() const;
	// The context's index, -1 when none (an unnamed context counts as "").
	int FindThinkContext(const char *name) const;
	// FindThinkContext, else a new context without function, never scheduled.
	int AddThinkContext(const char *name);
	// Thinking clears EFL_NO_THINK_FUNCTION; not thinking sets it once no
	// schedule is left (the server also tells its simulation and think list).
	void UpdateNoThinkFlag(bool thinking);

	// ------------------------------------------------------------------
	// Movement steps of entities that fly, fall, bounce and slide; each
	// library's simulation step runs them around its own swept move
	// (SweepMove).

	// Non-finite velocity and origin components become 0 (with a message);
	// velocity components are clamped to "sv_maxvelocity".
	void SanitizeMotion();
	// This tick's move under gravity (and base velocity); updates the velocity.
	void ComputeGravityMove(Vector &move);
	void AdvanceAngles(float timeStep);
	// Resolves a fly move's hit by the move-collide mode.
	void ResolveFlyHit(CTraceResult &trace, Vector &move);
	void ResolveFlyHitBounce(CTraceResult &trace, Vector &velocity, float minimumElasticity);
	void ResolveFlyHitSlide(CTraceResult &trace, Vector &velocity);
	// Water level and type from the contents at the entity's feet, centre
	// and eyes.
	void RecomputeWaterLevel();
	// Recomputes the water level; entering or leaving water plays its sound.
	void CheckWaterCrossing();
	// The move of move types 4 (fly) and 5 (fly with gravity) once the
	// entity's thinks ran: leaving the ground when rising or when it cannot
	// be stood on, resting on it, the move with or without gravity, turning,
	// the sweep (the server's physics shadow follows), and the hit's response
	// by move-collide mode; an entity stuck all in solid comes to rest.
	void TossMove();

	// ------------------------------------------------------------------
	// Sound, through the library's sound emitter: script entries come from
	// the sound-script service, waves go to the engine's sound.

	// A sound-script entry's handle (its waves precached on the server), -1
	// for none.
	static int PrecacheScriptSound(const char *name);
	// Emission to the recipients from an entity index: the record's name as
	// a raw wave or sentence, else as a script sound.
	static void EmitSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params);
	// A script sound by name (never a raw wave) with the record's defaults
	// and the origin; the handle form keeps the entry's index in the
	// caller's variable (filled on first use).
	static void EmitSound(IRecipientFilter &filter, int entityIndex, const char *soundName,
		const Vector *origin = nullptr, float soundTime = 0.0f, float *duration = nullptr);
	static void EmitSound(IRecipientFilter &filter, int entityIndex, const char *soundName, int16 &handle,
		const Vector *origin = nullptr, float soundTime = 0.0f, float *duration = nullptr);
	// From this entity to the players hearing its origin.
	void EmitSound(const char *soundName, float soundTime = 0.0f, float *duration = nullptr);
	// Stops a script sound (every wave of its entry, on its channel) on this
	// entity or an entity index; the channel form also stops a raw wave or
	// sentence on that channel.
	void StopSound(const char *soundName);
	static void StopSound(int entityIndex, const char *soundName);
	static void StopSound(int entityIndex, int channel, const char *soundName);
	// The entry's parameters for the actor model's gender (not as an
	// emission); false when the name has no entry.
	static bool LookupSoundParameters(const char *soundName, SoundScriptParams &params,
		const char *actorModel = nullptr);
	static bool LookupSoundParameters(const char *soundName, int16 handle, SoundScriptParams &params,
		const char *actorModel = nullptr);

	// The random seed of the user command being run or predicted, -1 outside
	// one: the player's command processing (SetPredictionSeedFromCommand on
	// the client) sets it before each command and resets it to -1
	// afterwards; the seeded random numbers draw from it alike in both
	// libraries.
	static int PredictionSeed();
	static void SetPredictionSeed(int seed);
