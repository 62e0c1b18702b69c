// "sharedentitydata.h": what the shared data-object records
// (game_shared/entity/entitydataobjects.h) need of the library they are
// compiled into. The client's links hold plain handles and entity pointers:
// nothing beyond the public headers.
#pragma once
