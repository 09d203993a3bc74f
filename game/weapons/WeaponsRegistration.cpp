/*
 * Enters the weapon code's types in the shared type registry under string names: the configuration
 * structs as assets, each with its own menu path and default name, then the components.
 */
#include "game/weapons/WeaponsRegistration.h"

#include "engine/assets/AssetTypes.h"
#include "engine/core/Reflection.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/BulletConfig.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunConfig.h"
#include "game/weapons/GunStanceRigger.h"
#include "game/weapons/GunSwinger.h"
#include "game/weapons/LaserDot.h"
#include "game/weapons/OneSidedRigger.h"
#include "game/weapons/SwingingConfig.h"
#include "game/weapons/WeaponSwitcher.h"

void RegisterWeaponsTypes() {
  auto& r = engine::TypeRegistry::Instance();
  engine::RegisterConfigAsset<GunConfig>("GunConfig", GunConfig::kMenuPath, GunConfig::kDefaultName);
  engine::RegisterConfigAsset<BulletConfig>("BulletConfig", BulletConfig::kMenuPath, BulletConfig::kDefaultName);
  engine::RegisterConfigAsset<SwingingConfig>("SwingingConfig", SwingingConfig::kMenuPath, SwingingConfig::kDefaultName);
  // The name is a separate string, so renaming a class in C++ leaves the name here as it was until
  // it is edited too.
  r.Register<Gun>("Gun");
  r.Register<PlayerGun>("PlayerGun");
  r.Register<Bullet>("Bullet");
  r.Register<GunSwinger>("GunSwinger");
  r.Register<LaserDot>("LaserDot");
  r.Register<GunStanceRigger>("GunStanceRigger");
  r.Register<OneSidedRigger>("OneSidedRigger");
  r.Register<WeaponSwitcher>("WeaponSwitcher");
}
