// A vehicle model's key text: the input is the model's whole key text
// ("vehicle_entry", "vehicle_exit", "vehicle_escape_exit" and
// "vehicle_npc_passengers" blocks, nested any way, naming attachments that
// may not exist). A drivable vehicle with a seated player reads it, then
// answers the entry sequence for points in and around its entry boxes and
// searches its exits. Nothing may crash, hang or overrun; the seat keeps at
// most its bound of animations, every name it keeps is a whole string, every
// exit keeps the attachment of its name (none when the model lacks it, and
// the exit search passes over it), every sequence it answers is -1 or
// one of the model's, and every passenger record names a seat it read (one
// record per seat); an AI character takes a seat, asks where it is and
// leaves it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entitytestcontext.h"
#include "server/physics/propvehicledriveable.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tier0/dbg.h"

namespace
{
bool WholeName(const char (&name)[128])
{
	return memchr(name, '\0', sizeof(name)) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 8192)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = static_cast<CFakeEngine &>(context.Engine());
		engine.Globals().m_nMaxClients = 1;
		engine.Globals().m_flCurTime = 5.0f;
		CTestModels models(engine);
		MdlModel source = testmodels::AnimModel();
		source.name = "car";
		MdlHitboxSet entry;
		entry.name = "entryboxes";
		for (int group = 0; group < 4; ++group)
		{
			MdlHitbox box;
			box.bone = group % 2;
			box.group = group;
			box.mins = Vector(-40.0f + 20.0f * group, -10, -10);
			box.maxs = Vector(-20.0f + 20.0f * group, 10, 10);
			entry.hitboxes.push_back(box);
		}
		source.hitboxSets.push_back(entry);
		source.keyValues.assign(reinterpret_cast<const char *>(data), size);
		if (models.Add("models/car.mdl", source) <= 0)
			return 0;
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");
		CPropVehicleDriveable *car = context.Make<CPropVehicleDriveable>("prop_vehicle_driveable", "car");
		car->AssignModel("models/car.mdl");
		car->m_pServerVehicle = car->CreateServerVehicle();
		car->m_hPlayer = player;
		CFourWheelServerVehicle *seat = car->m_pServerVehicle;
		seat->ParseModelAnimations();

		const int sequences = car->StudioHeader() ? car->StudioHeader()->SequenceCount() : 0;
		auto check = [sequences](int sequence) {
			if (sequence < -1 || sequence >= sequences)
				abort();
		};
		if (seat->EntryAnimationCount() > CBaseServerVehicle::MAX_ANIMATIONS ||
			seat->ExitAnimationCount() > 2 * CBaseServerVehicle::MAX_ANIMATIONS)
			abort();
		for (int i = 0; i < seat->ExitAnimationCount(); ++i)
		{
			if (!WholeName(seat->ExitAnimation(i).szAnimName) ||
				seat->ExitAnimation(i).iAttachment != car->FindAttachmentByName(seat->ExitAnimation(i).szAnimName))
				abort();
		}
		const std::vector<CPassengerRole> &roles = seat->PassengerRoles();
		size_t seats = 0;
		for (const CPassengerRole &role : roles)
			seats += role.m_PassengerSeats.size();
		if (seat->m_PassengerInfo.size() != seats)
			abort();
		for (const CPassengerInfo &info : seat->m_PassengerInfo)
		{
			if (info.m_nRole < 0 || info.m_nRole >= static_cast<int>(roles.size()) || info.m_nSeat < 0 ||
				info.m_nSeat >= static_cast<int>(roles[static_cast<size_t>(info.m_nRole)].m_PassengerSeats.size()))
				abort();
		}
		if (!seat->m_PassengerInfo.empty())
		{
			CBaseCombatCharacter *npc = context.Make<CBaseCombatCharacter>("info_target", "npc");
			const CPassengerInfo &last = seat->m_PassengerInfo.back();
			const int free = seat->FreeSeatInRole(npc, last.m_strRoleName, 0);
			if (free < 0 || !seat->AddNPCPassenger(npc, last.m_strRoleName, free) ||
				seat->FreeSeatInRole(npc, last.m_strRoleName, 0) != free)
				abort();
			Vector origin;
			QAngle angles;
			if (!seat->PassengerSeatWorld(npc, &origin, &angles) || !seat->PassengerSeatAnimations(npc, 0))
				abort();
			seat->PassengerSeatLocal(npc, &origin, &angles);
			seat->RestorePassengers();
			if (!seat->RemoveNPCPassenger(npc) || seat->RemoveNPCPassenger(npc))
				abort();
		}
		for (float x = -50.0f; x <= 50.0f; x += 10.0f)
			check(seat->EntrySequenceForPoint(Vector(x, 0, 0)));
		Vector eyes;
		bool blocked = false;
		check(seat->ChooseExitSequence(&eyes, &blocked));
		car->m_hPlayer = nullptr;
		context.RemoveEntities();
	}
	return 0;
}
