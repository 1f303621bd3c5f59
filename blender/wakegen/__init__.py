"""Wake: wakegen's rigged, animated wake, made by wakegen-cli and imported into the scene with its
rate, range and shading set to play."""

bl_info = {
    "name": "Wake",
    "author": "the wakegen developers",
    # script/package-blender writes the generator's version here.
    "version": (0, 0, 0),
    "blender": (3, 4, 0),
    "location": "View3D > Sidebar > Wake, and Add > Wake",
    "description": "A rigged, animated wake from wakegen-cli, ready to play",
    "category": "Add Mesh",
}

import bpy  # noqa: E402 (Blender reads bl_info without running the module)

from . import operator, panel  # noqa: E402

CLASSES = (panel.WakeSettings, operator.WAKEGEN_OT_generate, panel.WAKEGEN_PT_panel,
           panel.WakegenPreferences)


def register():
    for cls in CLASSES:
        bpy.utils.register_class(cls)
    bpy.types.Scene.wakegen = bpy.props.PointerProperty(type=panel.WakeSettings)
    bpy.types.VIEW3D_MT_add.append(panel.add_menu_entry)


def unregister():
    bpy.types.VIEW3D_MT_add.remove(panel.add_menu_entry)
    del bpy.types.Scene.wakegen
    for cls in reversed(CLASSES):
        bpy.utils.unregister_class(cls)
