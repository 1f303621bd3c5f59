"""The sidebar's Wake panel, Add > Wake and the add-on's preferences."""
import textwrap

import bpy
from bpy.props import StringProperty

from . import generator
from .operator import NEXT_BONE, WAKEGEN_OT_generate, frame_offer, preferred_program
from .properties import NAMES, draw_settings, generator_arguments, wake_properties

# The summaries already made, by their program and arguments: the panel redraws often and the
# texts change seldom.
_summaries = {}


def summary_lines(context, settings):
    """The summary of the wake the panel's texts make, in lines; with True when it is a
    failure's message, and the frame prompt's offer (None then)."""
    try:
        program = generator.find_program(preferred_program(context))
        arguments = generator_arguments(settings, context.scene.get(NEXT_BONE, 0),
                                        settings.frames or None)
        key = (program, *arguments)
        if key not in _summaries:
            if len(_summaries) > 64:
                _summaries.clear()
            generator.check_version(program)
            text = generator.summary_text(program, arguments)
            offer = frame_offer(generator.summary(program, arguments))
            _summaries[key] = (text, offer)
        text, offer = _summaries[key]
        return text.split("; "), False, offer
    except generator.GeneratorError as error:
        return [str(error)], True, None


class WakeSettings(bpy.types.PropertyGroup):
    """The panel's texts and switches, kept with the scene."""

    __annotations__ = wake_properties()


class WAKEGEN_PT_panel(bpy.types.Panel):
    """The window's fields, Loop, Upright, the mesh, Generate and the summary line."""

    bl_label = "Wake"
    bl_idname = "WAKEGEN_PT_panel"
    bl_space_type = "VIEW_3D"
    bl_region_type = "UI"
    bl_category = "Wake"

    def draw(self, context):
        settings = context.scene.wakegen
        layout = self.layout
        texts = draw_settings(layout, settings)
        lines, failed, offer = summary_lines(context, settings)
        if settings.frames == "" and offer is not None:
            texts.label(text=f"Empty: {offer} frames")
        generate = layout.operator(WAKEGEN_OT_generate.bl_idname, icon="OUTLINER_OB_ARMATURE")
        for name in NAMES:
            setattr(generate, name, getattr(settings, name))
        column = layout.column(align=True)
        # The summary's parts, wrapped to the sidebar's width (a label does not wrap).
        width = max(16, int(context.region.width / (7 * context.preferences.system.ui_scale)))
        for line in lines:
            for part in textwrap.wrap(line, width):
                column.label(text=part, icon="ERROR" if failed else "NONE")
                failed = False  # one icon a message


def add_menu_entry(self, context):
    """Add > Wake: the operator with the panel's texts, adjustable afterwards."""
    self.layout.separator()
    self.layout.operator_context = "INVOKE_REGION_WIN"
    self.layout.operator(WAKEGEN_OT_generate.bl_idname, text="Wake",
                         icon="OUTLINER_OB_ARMATURE")


class WakegenPreferences(bpy.types.AddonPreferences):
    """Where wakegen-cli is, on a system for which the add-on carries none."""

    bl_idname = __package__

    program_path: StringProperty(
        name="wakegen-cli", subtype="FILE_PATH", default="",
        description="The wakegen-cli to run; empty: the one the add-on carries for this system, "
        "else the first on PATH")

    def draw(self, context):
        layout = self.layout
        layout.prop(self, "program_path")
        try:
            program = generator.find_program(bpy.path.abspath(self.program_path))
            layout.label(text=f"{program}: {generator.check_version(program)}")
        except generator.GeneratorError as error:
            layout.label(text=str(error), icon="ERROR")
