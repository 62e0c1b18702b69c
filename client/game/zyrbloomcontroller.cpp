/*
 * Registers the bloom controller entity under its network and map names and tracks the current
 * instance in a file-level pointer. The constructor and destructor maintain that pointer, and
 * CurrentBloomController hands it out without ownership.
 */
#include "client/game/zyrbloomcontroller.h"

#include <cstddef>

#include "client/core/classmap.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
C_ZyrBloomController *s_pCurrentBloomController = nullptr;

ReceiveProp s_BloomControllerProps[2];
ReceivePropTable s_BloomControllerTable;

struct BloomControllerTable
{
	BloomControllerTable()
	{
		MakeReceivePropInteger(s_BloomControllerProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropFloat(s_BloomControllerProps[1], "m_BloomAmount",
			static_cast<int>(offsetof(C_ZyrBloomController, m_BloomAmount)), 4, 0, ReceiveProxy_FloatToFloat);
		// The table covers only m_BloomAmount, skipping the placeholder.
		s_BloomControllerTable.Setup(s_BloomControllerProps + 1, 1, "DT_ZyrBloomController");
	}
} s_BloomControllerTableBuilder;

CClientClassRecord s_BloomControllerClass("CZyrBloomController", CreateNetworkedEntityOf<C_ZyrBloomController>,
	nullptr, &s_BloomControllerTable);
CClassMapRegistration<C_ZyrBloomController> s_BloomControllerFactory("zyr_bloom_controller",
	"C_ZyrBloomController");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ZyrBloomController, s_BloomControllerClass, s_BloomControllerTable)

C_ZyrBloomController::C_ZyrBloomController()
{
	s_pCurrentBloomController = this;
}

C_ZyrBloomController::~C_ZyrBloomController()
{
	// Only the current controller clears the pointer. If B was constructed after A, destroying A
	// leaves B current, while destroying B leaves none even if A still exists.
	if (s_pCurrentBloomController == this)
		s_pCurrentBloomController = nullptr;
}

C_ZyrBloomController *CurrentBloomController()
{
	return s_pCurrentBloomController;
}
