"""bpy.ops.wakegen.generate: the wake made by wakegen-cli, imported into the scene ready to play."""
import os
import re
import sys
import tempfile
import textwrap

import bpy

from . import generator
from .properties import NAMES, draw_settings, generator_arguments, wake_properties

# The scene's property that keeps the next free bone number, so that a second wake goes on
# numbering where the first one stopped.
NEXT_BONE = "wakegen_next_bone"


def preferred_program(context):
    """The program path given in the add-on's preferences, or an empty text."""
    addon = context.preferences.addons.get(__package__)
    # A path chosen in the file browser may be written relative to the open .blend ("//").
    return bpy.path.abspath(addon.preferences.program_path) if addon else ""


def frame_offer(plan):
    """What the frame prompt offers: the frame of the last key, or a loop's least period; None
    where no wave sets a key."""
    return plan.get("least_loop_period", plan["last_key_frame"])


def allow_importer_numpy():
    """Blender 3.4's glTF importer still names numpy.bool, which numpy 1.24 removed (numpy 2
    has it again): it is given back as the bool it was."""
    import numpy  # pylint: disable=import-outside-toplevel

    if "bool" not in vars(numpy):
        numpy.bool = bool


def importer_message(error):
    """The line of an importer's failure that names the fault, not the place it happened."""
    lines = [line.strip() for line in str(error).splitlines() if line.strip()]
    # An exception's line, struct.error's as well as KeyError's; not the traceback's heading.
    named = [line for line in lines if re.match(r"^[A-Za-z_.]*(Error|Exception|error)\b", line)
             and "Traceback (most recent call last)" not in line]
    return (named or lines or [type(error).__name__])[-1]


def _remove_added(objects, actions):
    """Removes what a failed import left, with the data only they used."""
    data = [obj.data for obj in objects if obj.data is not None]
    for obj in objects:
        bpy.data.objects.remove(obj)
    for action in actions:
        bpy.data.actions.remove(action)
    for block in data:
        if block.users == 0:
            if isinstance(block, bpy.types.Mesh):
                bpy.data.meshes.remove(block)
            elif isinstance(block, bpy.types.Armature):
                bpy.data.armatures.remove(block)


class WAKEGEN_OT_generate(bpy.types.Operator):
    """Generate the wake with wakegen-cli and add it to the scene, ready to play"""

    bl_idname = "wakegen.generate"
    bl_label = "Generate"
    bl_options = {"REGISTER", "UNDO"}

    # Each call takes its settings from its caller (the panel, Add > Wake, a script), not from
    # the call before.
    __annotations__ = wake_properties({"SKIP_SAVE"})

    def plan(self, context):
        """The program, the arguments and the summary of the wake these settings make."""
        program = generator.find_program(preferred_program(context))
        generator.check_version(program)
        first_bone = context.scene.get(NEXT_BONE, 0)
        frames = self.frames
        if frames == "":
            offer = frame_offer(generator.summary(program, generator_arguments(self, first_bone)))
            # Where no wave sets a key the prompt offers nothing: the answer stays empty.
            frames = "" if offer is None else str(offer)
        arguments = generator_arguments(self, first_bone, frames)
        return program, arguments, generator.summary(program, arguments)

    def invoke(self, context, event):
        # Texts not given to the call are the panel's.
        settings = context.scene.wakegen
        for name in NAMES:
            if not self.properties.is_property_set(name):
                setattr(self, name, getattr(settings, name))
        try:
            _, arguments, summary = self.plan(context)
            if summary["slow_import"]:
                self.warning = self.slow_import_warning(context, arguments)
        except generator.GeneratorError as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        if summary["slow_import"]:
            return context.window_manager.invoke_props_dialog(self, width=480)
        return self.execute(context)

    @staticmethod
    def slow_import_warning(context, arguments):
        """The summary's words on a large wake, which the user reads before going on."""
        program = generator.find_program(preferred_program(context))
        text = generator.summary_text(program, arguments)
        return [part for part in text.split("; ") if "slowly" in part] or [text]

    def draw(self, context):
        layout = self.layout
        for line in getattr(self, "warning", ()):
            for part in textwrap.wrap(line, 64):
                layout.label(text=part)
        if getattr(self, "warning", None):
            layout.label(text="Go on?")
            return
        draw_settings(layout, self)

    def execute(self, context):
        try:
            program, arguments, summary = self.plan(context)
            if summary["slow_import"] and not getattr(self, "warning", None):
                for line in self.slow_import_warning(context, arguments):
                    self.report({"WARNING"}, line)
            objects = self.add_wake(context, program, arguments, summary)
        except generator.GeneratorError as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        self.report({"INFO"}, f"Added {objects[0].name}: {summary['joints']} bones")
        return {"FINISHED"}

    def add_wake(self, context, program, arguments, summary):
        """Writes the .glb, imports it and readies the scene; the objects added, the armature
        first."""
        scene = context.scene
        rate = (scene.render.fps, scene.render.fps_base)
        objects_before = set(bpy.data.objects)
        actions_before = set(bpy.data.actions)
        with tempfile.TemporaryDirectory(prefix="wakegen-") as folder:
            path = os.path.join(folder, "wake.glb")
            generator.run_generator(program, [*arguments, f"--output={path}"])
            # The importer puts each key at its time times the scene's rate (fps alone: it
            # reads no fps_base), so the rate is the document's before the import.
            scene.render.fps, scene.render.fps_base = self.fps, 1.0
            failure = None
            # The importer walks the node tree by recursion, a call for each level: a spine
            # of 1 000 bones passed Python's limit. Each level a few calls more, for the time of
            # the import (Python 3.11 keeps such calls off the C stack).
            recursion_limit = sys.getrecursionlimit()
            depth = summary["spine_bones"] + summary["bones_per_thread"] + 2
            sys.setrecursionlimit(max(recursion_limit, 4 * depth + 1000))
            try:
                allow_importer_numpy()
                if bpy.ops.import_scene.gltf(filepath=path, import_shading="SMOOTH") != {
                        "FINISHED"}:
                    failure = "Blender's glTF importer did not finish"
            except (RuntimeError, ImportError) as error:
                failure = f"Blender's glTF importer: {importer_message(error)}"
            finally:
                sys.setrecursionlimit(recursion_limit)
        added = [obj for obj in bpy.data.objects if obj not in objects_before]
        actions = [action for action in bpy.data.actions if action not in actions_before]
        armatures = [obj for obj in added if obj.type == "ARMATURE"]
        if failure is None and len(armatures) != 1:
            failure = f"the document gave {len(armatures)} armatures, not one"
        if failure is not None:
            _remove_added(added, actions)
            scene.render.fps, scene.render.fps_base = rate
            raise generator.GeneratorError(failure)
        return self.ready(context, armatures[0], added, actions, summary)

    def ready(self, context, armature, added, actions, summary):
        """Names, shades and selects the imported wake and sets the scene's range to its clip."""
        scene = context.scene
        name = f"Wake {summary['first_bone']}-{summary['last_bone']}"
        armature.name = name
        armature.data.name = name
        surfaces = [obj for obj in added if obj.type == "MESH"]
        if not self.mesh:
            _remove_added(surfaces, [])
            surfaces = []
        for surface in surfaces:
            surface.name = f"{name} {surface.data.name}"
            polygons = surface.data.polygons
            polygons.foreach_set("use_smooth", [True] * len(polygons))
            surface.data.update()
        for action in actions:
            action.name = f"{name} {action.name.split('_')[0]}"
            action.use_fake_user = True
        # The clip runs from frame 0; a loop's last frame repeats its first, so the range
        # stops one frame short of it and a looping playback shows no frame twice.
        clip_end = round(summary["clip_seconds"] * self.fps)
        scene.frame_start = 0
        scene.frame_end = clip_end - 1 if self.loop else clip_end
        scene.frame_set(0)
        for obj in context.view_layer.objects:
            obj.select_set(False)
        kept = [armature, *surfaces]
        for obj in kept:
            obj.select_set(True)
        context.view_layer.objects.active = armature
        scene[NEXT_BONE] = summary["last_bone"] + 1
        return kept
