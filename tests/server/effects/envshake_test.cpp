// env_shake: the "Shake" messages by distance (amplitude clamped to 16 before
// the fall-off), players in the air, the later commands, and the rope effect.
#include <gtest/gtest.h>

#include "recordingtempents.h"
#include "screenmessagetest.h"
#include "server/core/gameinterface.h"
#include "server/core/util/playermessages.h"
#include "server/effects/envshake.h"

namespace
{
// Places players on the ground or in the air, triggers a shake by input or console command, and
// decodes the resulting "Shake" messages into plain records. Taking the records also empties the
// engine's list, so each check sees just the shakes since the last one. Records follow the order
// of the player slots.
class EnvShakeTest : public ScreenMessageTest
{
protected:
	// The amplitude key of 40 lies above the limit of 16 on purpose, which lets the tests tell
	// whether the clamp comes before the fall-off.
	CEnvShake *Shake(int spawnflags, const char *radius = "100")
	{
		return Spawn<CEnvShake>("env_shake", "quake",
			{{"amplitude", "40"}, {"frequency", "2.5"}, {"duration", "3"}, {"radius", radius},
				{"spawnflags", std::to_string(spawnflags)}});
	}
	struct Shook
	{
		int recipient, command;
		float amplitude, frequency, duration;
	};
	// Fields are read in the order they are sent: a command byte, then amplitude, frequency and
	// duration. Just the first recipient is kept, with -1 for none, since a shake is sent to each
	// player separately. The clearing drops messages of other kinds as well.
	std::vector<Shook> TakeShakes()
	{
		std::vector<Shook> out;
		for (const CFakeEngine::SentMessage &message : Sent("Shake"))
		{
			CBitReader reader = Reader(message);
			Shook shook;
			shook.recipient = message.recipients.empty() ? -1 : message.recipients[0];
			shook.command = reader.ReadByte();
			shook.amplitude = reader.ReadFloat();
			shook.frequency = reader.ReadFloat();
			shook.duration = reader.ReadFloat();
			out.push_back(shook);
		}
		m_Engine.ClearSentMessages();
		return out;
	}
};
} // namespace

TEST_F(EnvShakeTest, TheClampedAmplitudeFallsOffToTheRadius)
{
	// The player has to stand on the ground, as a plain start passes over anyone in the air.
	Grounded(1, Vector(0, 0, 0));
	CBasePlayer *second = Grounded(2, Vector(50, 0, 0));
	CEnvShake *shake = Shake(0);
	Input(shake, "StartShake");
	std::vector<Shook> shakes = TakeShakes();
	ASSERT_EQ(shakes.size(), 2u);
	EXPECT_EQ(shakes[0].recipient, 1);
	EXPECT_FLOAT_EQ(shakes[0].amplitude, 16.0f) << "40 is clamped to 16 at the centre";
	// 16 x (1 - 50/100) = 8. Were the fall-off applied first, 40 would become 20 and still be
	// clamped to 16, so this value fixes the order.
	EXPECT_FLOAT_EQ(shakes[1].amplitude, 8.0f) << "and halves halfway out";
	EXPECT_EQ(shakes[1].command, SHAKE_START);
	EXPECT_FLOAT_EQ(shakes[1].frequency, 2.5f);
	EXPECT_FLOAT_EQ(shakes[1].duration, 3.0f);

	// At 100 of 100 units the amplitude is 0, and such a start is not sent. A stop goes out
	// whatever the distance, or a player who walked away would keep shaking.
	second->SetAbsoluteOrigin(Vector(100, 0, 0));
	Input(shake, "StartShake");
	EXPECT_EQ(TakeShakes().size(), 1u) << "a player exactly at the radius gets no start";
	Input(shake, "StopShake");
	shakes = TakeShakes();
	ASSERT_EQ(shakes.size(), 2u) << "but does get the stop";
	EXPECT_EQ(shakes[1].command, SHAKE_STOP);
	EXPECT_FLOAT_EQ(shakes[1].amplitude, 0.0f);

	// The second player is still at the radius, where the previous start did not reach.
	Input(Shake(SF_SHAKE_EVERYONE), "StartShake");
	shakes = TakeShakes();
	ASSERT_EQ(shakes.size(), 2u);
	EXPECT_FLOAT_EQ(shakes[1].amplitude, 16.0f) << "everyone: no fall-off";
}

TEST_F(EnvShakeTest, PlayersInTheAirAreShakenOnlyByFlagOrLaterCommands)
{
	// Both client slots hold players in the air.
	Player(1, Vector(0, 0, 0));
	// Both players are at the centre of the shake, so distance cannot be what keeps the plain
	// start from them.
	Player(2, Vector(0, 0, 0));
	Input(Shake(0), "StartShake");
	EXPECT_TRUE(TakeShakes().empty());
	Input(Shake(SF_SHAKE_INAIR), "StartShake");
	EXPECT_EQ(TakeShakes().size(), 2u);
	// The check for being in the air applies to the plain start command alone. The start without
	// rumble is a different command, so it gets through without SF_SHAKE_INAIR.
	Input(Shake(SF_SHAKE_NO_RUMBLE), "StartShake");
	std::vector<Shook> shakes = TakeShakes();
	ASSERT_EQ(shakes.size(), 2u);
	EXPECT_EQ(shakes[0].command, SHAKE_START_NORUMBLE);

	// This shake is never started; changing its amplitude or frequency sends the matching command
	// straight away all the same.
	CEnvShake *shake = Shake(0);
	Input(shake, "Amplitude", Float(4.0f));
	shakes = TakeShakes();
	ASSERT_EQ(shakes.size(), 2u);
	EXPECT_EQ(shakes[0].command, SHAKE_AMPLITUDE);
	EXPECT_FLOAT_EQ(shakes[0].amplitude, 4.0f);
	Input(shake, "Frequency", Float(9.0f));
	shakes = TakeShakes();
	ASSERT_EQ(shakes.size(), 2u);
	EXPECT_EQ(shakes[0].command, SHAKE_FREQUENCY);
	EXPECT_FLOAT_EQ(shakes[0].frequency, 9.0f);
}

TEST_F(EnvShakeTest, RopesGetTheirEffectAndAShakeThatShakesNothingIsReported)
{
	CRecordingTempEnts tempEnts;
	Grounded(1, Vector(0, 0, 0));
	// The player stands at the centre on the ground and would be shaken, so the missing message is
	// due to SF_SHAKE_NO_VIEW.
	CEnvShake *ropes = Shake(SF_SHAKE_ROPES | SF_SHAKE_NO_VIEW);
	Input(ropes, "StartShake");
	EXPECT_TRUE(TakeShakes().empty());
	const auto effects = tempEnts.Named("ShakeRopes");
	ASSERT_EQ(effects.size(), 1u);
	EXPECT_FLOAT_EQ(effects[0].params.m_flRadius, 100.0f);
	// The effect's magnitude carries the frequency, 2.5, and not the amplitude.
	EXPECT_FLOAT_EQ(effects[0].params.m_flMagnitude, 2.5f);

	// The report is printed while the entity spawns, so capturing has to begin before that.
	CSpewCapture spew;
	Shake(SF_SHAKE_NO_VIEW);
	EXPECT_EQ(spew.Text(), "env_shake quake with \"Don't shake view\" spawnflag set without \"Shake physics\" or "
						   "\"Shake ropes\" spawnflags set.");
}

TEST_F(EnvShakeTest, TheShakeCommandShakesAroundItsIssuer)
{
	Grounded(1, Vector(0, 0, 0));
	Grounded(2, Vector(375, 0, 0));
	// Command clients count from 0, so this is the player in slot 1; -1 gives the commands back to
	// the server console.
	g_ServerGameClients.SetCommandSourceClient(0);
	RunCommand({"shake"});
	g_ServerGameClients.SetCommandSourceClient(-1);
	std::vector<Shook> shakes = TakeShakes();
	ASSERT_EQ(shakes.size(), 2u);
	EXPECT_FLOAT_EQ(shakes[0].amplitude, 16.0f) << "25 clamped to 16";
	// 16 x (1 - 375/750) = 8, again with the clamp applied before the fall-off.
	EXPECT_FLOAT_EQ(shakes[1].amplitude, 8.0f) << "halfway to 750";
	EXPECT_FLOAT_EQ(shakes[1].frequency, 150.0f);
	EXPECT_FLOAT_EQ(shakes[1].duration, 1.0f);
	RunCommand({"shake"});
	EXPECT_TRUE(TakeShakes().empty()) << "the server console has no place to shake";
}
