# Renders one frame of a .glb as Blender imports it, for the README's picture of the exported wake.
# Run by script/pictures: blender -b -P script/render_glb.py -- WAKE.glb PICTURE.png FRAME
import math
import sys

import numpy

# Blender 3.4's glTF importer still names numpy.bool, which numpy 1.24 removed.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

import bpy  # noqa: E402 (after the numpy name is back)
import mathutils  # noqa: E402

glb, picture, frame = sys.argv[sys.argv.index("--") + 1:][:3]

bpy.ops.wm.read_factory_settings(use_empty=True)
# Smooth shading: Blender's own guess (from the normals at rest) takes the sheet, flat at rest, for
# flat faces.
bpy.ops.import_scene.gltf(filepath=glb, import_shading="SMOOTH")
scene = bpy.context.scene

# The document lies on the ground plane of its Y-up scene, which Blender turns into its own Z-up
# one: the spine along +Y, the threads across it, the ripples rising along +Z. The surface wears
# the document's own material "wake".
scene.frame_set(int(frame))
bpy.context.view_layer.update()

# Where the posed surface lies.
depsgraph = bpy.context.evaluated_depsgraph_get()
low = mathutils.Vector((math.inf,) * 3)
high = mathutils.Vector((-math.inf,) * 3)
for obj in scene.objects:
    if obj.type != "MESH":
        continue
    evaluated = obj.evaluated_get(depsgraph)
    for vertex in evaluated.to_mesh().vertices:
        point = evaluated.matrix_world @ vertex.co
        low = mathutils.Vector(map(min, low, point))
        high = mathutils.Vector(map(max, high, point))
    evaluated.to_mesh_clear()
centre = (low + high) / 2
size = (high - low).length

camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
scene.collection.objects.link(camera)
camera.location = centre + mathutils.Vector((0.6, -0.95, 0.4)) * size
camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
camera.data.lens = 40
scene.camera = camera

sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN"))
sun.data.energy = 4
sun.rotation_euler = (math.radians(65), 0, math.radians(60))  # low: the ripples cast shade
scene.collection.objects.link(sun)
scene.world = bpy.data.worlds.new("sky")
scene.world.color = (0.12, 0.14, 0.17)

scene.view_settings.view_transform = "Standard"
scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = 48
scene.cycles.use_denoising = False
scene.render.threads_mode = "FIXED"
scene.render.threads = 4
scene.render.resolution_x = 800
scene.render.resolution_y = 450
scene.render.resolution_percentage = 100
scene.render.image_settings.file_format = "PNG"
scene.render.image_settings.color_mode = "RGB"
scene.render.image_settings.compression = 100
scene.render.filepath = picture
bpy.ops.render.render(write_still=True)
