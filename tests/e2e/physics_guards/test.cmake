# Physics calls that Box2D would stop the program on (a joint of a body with
# itself, a body at no finite place, shapes and masses it cannot work out): each
# is a Warning row, and the level's world goes on stepping.
lumaris_runner_test(NAME physics_guards FRAMES 24)
