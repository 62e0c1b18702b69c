// "sharedcollision.h": what the shared collision property's declaration
// (game_shared/entity/collisionproperty.h) needs of the library it is compiled
// into. The client's property is neither saved nor sent: nothing beyond the
// public headers the declaration includes itself.
#pragma once
