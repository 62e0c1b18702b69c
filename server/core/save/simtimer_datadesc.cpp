// The data descriptions of the AI's timers (game_shared/util/simtimer.h): each
// class's own fields, chained to its base class's description.
#include "game_shared/util/simtimer.h"
#include "server/core/save/datadesc.h"

BEGIN_SIMPLE_DATADESC(CSimpleSimTimer)
	DEFINE_FIELD(m_next, FIELD_TIME),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CSimTimer, CSimpleSimTimer)
	DEFINE_FIELD(m_interval, FIELD_FLOAT),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CRandSimTimer, CSimpleSimTimer)
	DEFINE_FIELD(m_minInterval, FIELD_FLOAT),
	DEFINE_FIELD(m_maxInterval, FIELD_FLOAT),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CStopwatchBase, CSimpleSimTimer)
	DEFINE_FIELD(m_fIsRunning, FIELD_BOOLEAN),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CStopwatch, CStopwatchBase)
	DEFINE_FIELD(m_interval, FIELD_FLOAT),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CRandStopwatch, CStopwatchBase)
	DEFINE_FIELD(m_minInterval, FIELD_FLOAT),
	DEFINE_FIELD(m_maxInterval, FIELD_FLOAT),
END_DATADESC()
