# Sets Blender up for the picture of the add-on's panel: the packed add-on installed and enabled,
# the default scene's objects gone, a looping wake generated through the operator and framed at
# frame 12, the 3D view's sidebar open. Run by script/blender-picture:
#   blender --factory-startup -P script/blender_panel.py -- ADDON.zip
import sys

import bpy

package = sys.argv[sys.argv.index("--") + 1]
bpy.ops.preferences.addon_install(filepath=package, overwrite=True)
bpy.ops.preferences.addon_enable(module="wakegen")
for obj in list(bpy.data.objects):
    bpy.data.objects.remove(obj)


def show_wake():
    """Once the window is up: the wake generated, framed and posed, the sidebar open."""
    window = bpy.context.window_manager.windows[0]
    area = next(area for area in window.screen.areas if area.type == "VIEW_3D")
    region = next(region for region in area.regions if region.type == "WINDOW")
    settings = bpy.context.scene.wakegen
    settings.loop = True
    with bpy.context.temp_override(window=window, area=area, region=region):
        bpy.ops.wakegen.generate(**{name: getattr(settings, name)
                                    for name in settings.bl_rna.properties.keys()
                                    if name not in ("rna_type", "name")})
        bpy.context.scene.frame_set(12)
        bpy.ops.view3d.view_selected()
    area.spaces[0].show_region_ui = True
    area.spaces[0].overlay.show_floor = False
    print("blender_panel: ready", flush=True)


bpy.app.timers.register(show_wake, first_interval=1.0)
