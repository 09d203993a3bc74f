#include "game/weapons/WeaponsRegistration.h"

#include "engine/core/Reflection.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/BulletConfig.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunConfig.h"
#include "game/weapons/GunStanceRigger.h"
#include "game/weapons/GunSwinger.h"
#include "game/weapons/OneSidedRigger.h"
#include "game/weapons/SwingingConfig.h"
#include "game/weapons/WeaponSwitcher.h"

void RegisterWeaponsTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<GunConfig>("GunConfig");
  r.Register<BulletConfig>("BulletConfig");
  r.Register<SwingingConfig>("SwingingConfig");
  r.Register<Gun>("Gun");
  r.Register<PlayerGun>("PlayerGun");
  r.Register<Bullet>("Bullet");
  r.Register<GunSwinger>("GunSwinger");
  r.Register<GunStanceRigger>("GunStanceRigger");
  r.Register<OneSidedRigger>("OneSidedRigger");
  r.Register<WeaponSwitcher>("WeaponSwitcher");
}
