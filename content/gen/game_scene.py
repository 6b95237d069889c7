#!/usr/bin/env python3
"""The game scene (content/scenes/Game.json) and its own templates: the attempt controller with
its markers and power bar, the play screen's GUI, the power test panel, the hand-placed test
level, and the controllers of the power bar and the test level's saw."""
import common
import guns
import shops
import vehicles
from characters import N_OUTFITS, SCALE, STAND_HEIGHT, player_angle
from common import Layers, SortingLayers, Tags, call, rect, write_json
from common import fill as full

RES = 'content/resources/'
ANIM = 'content/animations/'

STAND_Y = STAND_HEIGHT  # the characters' root parts when they stand on the ground (y = 0)
TEST_LEVEL_SCORE = 100
TEST_LEVEL_STARS = [0.3, 0.6, 0.9]
SIM_X, PLAYER_X = -1.45 * SCALE, 0.0
# A vehicle waits with its root here (its front about 1.5 ahead of the pusher); the strike starts
# once its front is within 2 of BREAK_X.
VEHICLE_X, BREAK_X = 4.0 * SCALE, -0.1 * SCALE

# The vehicle shop's view: the camera widens by 3 and moves right so that the waiting vehicle
# stands above the shop's seat arrows.
CAR_VIEW_X = round(VEHICLE_X + (960 - shops.SEAT_BAR_X) / (1080 / (2 * (13.0 + 3))), 3)

# Where the camera rests before the strike (the centre of the view): the two characters left of
# the centre with the gauge above them (clear of the level caption at the left), the level
# opening to the right, the ground a quarter up the screen.
CAMERA_REST = (2.0, 6.5)
CAMERA_SIZE = 13.0  # the camera's rest half-height (CameraControl.sizeOr in Managers/Camera)
PX_PER_UNIT = 1080 / (2 * CAMERA_SIZE)  # canvas pixels per world unit at the rest view

# The power gauge: its hub between the characters just above their heads, its labels clear of
# the score at the top.
BAR_POS = ((SIM_X + PLAYER_X) / 2, 5.2)
BAR_SCALE = 2.0

def sprite(art, order=0, layer=SortingLayers.Default, color=None):
    return common.sprite(art, layer, order, color)

def attempt_controller():
    pa = player_angle()
    return {
        'name': 'PlayerControlManager',
        'components': [
            {'type': 'PlayerControlManager', 'skinContainer': '.', 'cinematic': '.', 'newBar': 'Bar/Needle',
             'posBar': 'Bar', 'tPosBar': 'PosBar', 'attackPusher': 'AttackPusher', 'playerAngle': '.',
             'posSim': ['PosSim0', 'PosSim1'], 'posPlayer': ['PosPlayer0', 'PosPlayer1'],
             'poSe': ['Pose0'],
             'listIDPartDamages': [[1, 0, 6, 7], [1, 0], [0, 1], [1, 6], [8, 11, 7], [1, 6, 7]],
             'durationClick': 0.9, 'bSkipCinematic': False,
             'triggerVehicle': 'TriggerVehicle', 'posVehicle': 'PosVehicle', 'posBreakCar': 'PosBreakCar',
             'vehicleManager': '.', 'windZoneCar': 'WindZoneCar', 'gunManager': '.'},
            pa,
            {'type': 'Cinematic', 'fSpeeds': [9, 10], 'simTarget': ['PosSim1'], 'playerTarget': ['PosPlayer1'],
             'par': 'Smoke', 'bntSkip': None},
            # The pusher's weapons in shop order; the gun aims from the pivot (placed at the pusher's
            # shoulder while it fires).
            {'type': 'GunManager', 'pivotGun': 'PivotGun', 'posGunInPivot': 'PivotGun/PosGun',
             'weaponsData': guns.WEAPON_LIST},
            # The vehicles in shop order (vehicle number = index + 1) and the height each stands at.
            {'type': 'VehicleManager', 'tGround': 'PosGround', 'fRangesY': vehicles.STAND_Y,
             'vehiclesData': vehicles.VEHICLE_LIST},
            {'type': 'SkinContainer', 'idPefs': ['Ragdoll%d' % i for i in range(N_OUTFITS)],
             'idSimPef': ['Pusher0', 'Pusher1', 'Pusher2', 'Pusher3', 'Pusher4', 'Pusher5', 'Pusher6'],
             'pathPlayer': 'Player/', 'pathSim': 'Sim/',
             'idPefsPreview': ['Ragdoll%dWalk' % i for i in range(N_OUTFITS)],
             'valueUnlocks': shops.rules(shops.OUTFIT_RULES), 'ValueUnlocksSim': shops.rules(shops.PUSHER_RULES),
             'rewardSkins': shops.REWARDS, 'poseDatas': shops.POSES,
             'tCamera': 'PreviewStage', 'fSpeed': 4.5,
             'tPosPreviews': ['PreviewStage/Walk0', 'PreviewStage/Walk1', 'PreviewStage/Walk2', 'PreviewStage/Walk3']},
        ],
        'children': [
            preview_stage(),
            # The intro walks them in from either side of the rest view: short, brisk walks (the
            # pusher's about 1.2 s, the ragdoll's about 1.9 s, arriving first), so the bar swings
            # soon after the game opens.
            {'name': 'PosSim0', 'position': [-13.5, STAND_Y, 0]},
            {'name': 'PosSim1', 'position': [SIM_X, STAND_Y, 0]},
            {'name': 'PosPlayer0', 'position': [19, STAND_Y, 0]},
            {'name': 'PosPlayer1', 'position': [PLAYER_X, STAND_Y, 0]},
            {'name': 'PosBar', 'position': [BAR_POS[0], BAR_POS[1], 0]},
            # Vehicle levels: where the vehicle waits beside the pusher, the point its front must reach
            # for the strike, and the zone (on from the strike) that slows the ride there.
            {'name': 'PosVehicle', 'position': [VEHICLE_X, 0, 0]},
            {'name': 'PosBreakCar', 'position': [BREAK_X, 0.5, 0]},
            {'name': 'PosGround', 'position': [0, 0, 0]},
            {'name': 'TriggerVehicle', 'active': False, 'tag': Tags.TriggerVehicle, 'position': [11 * SCALE, 2.5 * SCALE, 0],
             'components': [{'type': 'BoxCollider', 'isTrigger': True, 'size': [10 * SCALE, 5 * SCALE, 1]}]},
            {'name': 'PivotGun', 'children': [{'name': 'PosGun'}]},
            # The strike direction of the ragdoll: up and away from the pusher.
            {'name': 'Pose0', 'position': [0, 0, 0],
             'components': [{'type': 'DirectionAddForce', 'posEnd': 'End', 'power': 6500}],
             'children': [{'name': 'End', 'position': [1, 0.72, 0]}]},
            {'name': 'AttackPusher', 'active': False, 'layer': Layers.RagdollPart,
             'components': [{'type': 'Rigidbody', 'mass': 0.4, 'useGravity': False, 'angularDrag': 5},
                            {'type': 'FixedJoint'}, {'type': 'SphereCollider', 'radius': 0.16 * SCALE},
                            {'type': 'AttackPusher'}]},
            # Holds the ragdoll where it came to rest until the vehicle of a vehicle level reaches it:
            # a brake on rightward motion and a push down, placed and switched on by the controller.
            {'name': 'WindZoneCar', 'active': False,
             'components': [{'type': 'BoxCollider', 'size': [10, 6, 1], 'center': [0, 2.5, 0], 'isTrigger': True},
                            {'type': 'CarWinZone', 'axis': [0, -1], 'velAxis': 0.6, 'maxVel': 3}]},
            # The gauge in the look the player chose: colour bands, or the same bands marked by shape too.
            {'name': 'Bar', 'position': [BAR_POS[0], BAR_POS[1], 10], 'scale': [BAR_SCALE, BAR_SCALE, 1],
             'components': [{'type': 'SettingLook', 'setting': 'gauge', 'looks': ['Gauge', 'GaugeShapes']}],
             'children': [
                 {'name': 'Gauge', 'components': [sprite('characters/bar/gauge', 0, SortingLayers.Foreground)]},
                 {'name': 'GaugeShapes', 'active': False,
                  'components': [sprite('characters/bar/gauge_shapes', 0, SortingLayers.Foreground)]},
                 {'name': 'Needle', 'components': [
                     {'type': 'NewBar', 'animator': '.', 'pivot': 'Pivot'},
                     {'type': 'Animator', 'controller': 'NewBar', 'keepAnimatorStateOnDisable': True}],
                  'children': [{'name': 'Pivot', 'components': [sprite('characters/bar/needle', 2, SortingLayers.Foreground)]}]},
             ]},
            {'name': 'Smoke', 'position': [-0.7 * SCALE, 0.4 * SCALE, 0], 'components': [
                 {'type': 'ParticleSystem', 'sprite': 'fx/dust', 'looping': False, 'playOnAwake': False,
                  'duration': 0.25, 'rateOverTime': 70, 'startLifetime': 0.5, 'startLifetimeMax': 0.8,
                  'startSpeed': 2 * SCALE, 'startSpeedMax': 5 * SCALE, 'startSize': 0.5 * SCALE,
                  'startSizeMax': 1.1 * SCALE, 'angle': 70, 'radius': 0.8 * SCALE, 'drag': 2.5, 'sizeOverLifetime': [0.6, 1, 1.2], 'stopAction': 'None',
                  'colorOverLifetime': [[1, 1, 1, 0.9], [1, 1, 1, 0.6], [1, 1, 1, 0]],
                  'sortingLayerName': SortingLayers.Foreground, 'maxParticles': 64}]},
        ],
    }

# The shops' preview stage: a little lawn far below the levels, seen by its own camera through the
# hole a shop screen leaves on its left. Pusher skins walk in from the left to the centre, outfits
# (turned round) from the right.
STAGE_POS = (0, -600)
STAGE_HALF_HEIGHT = 5.2
STAGE_CAMERA_Y = 2.5  # the lawn a quarter up the stage, the price control over the soil

def preview_stage():
    x, y = STAGE_POS
    grass = [{'name': 'g%d' % i, 'position': [i + 0.5, -0.5, 0], 'components': [sprite('ground/grass_tile', 0)]}
             for i in range(-8, 8)]
    dirt = [{'name': 'd%d' % i, 'position': [i + 2, -3, 0], 'scale': [4, 4, 1], 'components': [sprite('ground/dirt_tile', 0)]}
            for i in range(-8, 8, 4)]
    return {'name': 'PreviewStage', 'active': False, 'position': [x, y, 0], 'children': [
        {'name': 'StageCamera', 'position': [0, STAGE_CAMERA_Y, -10],
         'components': [{'type': 'Camera', 'orthographicSize': STAGE_HALF_HEIGHT, 'rect': shops.stage_viewport(),
                         'depth': 5, 'backgroundColor': '#bfe3f5'}]},
        {'name': 'Hills', 'position': [0, 0.2, 5], 'scale': [0.8, 0.8, 1],
         'components': [sprite('bg/hill_far', -8, SortingLayers.Background)]},
        {'name': 'Cloud', 'position': [-1.5, 6.2, 4], 'scale': [0.7, 0.7, 1],
         'components': [sprite('bg/cloud', -4, SortingLayers.Background, [1, 1, 1, 0.9])]},
        {'name': 'Lawn', 'children': grass + dirt},
        {'name': 'Walk0', 'position': [0, STAND_Y, 0]},
        {'name': 'Walk1', 'position': [-5, STAND_Y, 0]},
        {'name': 'Walk2', 'position': [5, STAND_Y, 0]},
        {'name': 'Walk3', 'position': [0, STAND_Y, 0]},
    ]}

def bar_controller():
    return {
        'parameters': [{'name': 'fSpeed', 'type': 'float', 'default': 1}],
        'clips': {'Swing': {'wrap': 'loop', 'length': 3.2, 'curves': [
            {'path': 'Pivot', 'property': 'rotation', 'interp': 'linear',
             'keys': [[0, 0], [0.8, 45], [1.6, 0], [2.4, -45], [3.2, 0]]}]}},
        'layers': [{'name': 'Base', 'states': [{'name': 'Swing', 'clip': 'Swing', 'speedParameter': 'fSpeed'}]}],
    }

# ----------------------------------------------------------------------------- screens

def text(t, size, color='#ffffff', outline=6):
    return common.text(t, size, color, outline=outline, shadowOffset=[0, 5])

def button(name, r, label, call, sprite_name='ui/button', color='#ffffff', label_size=64, label_color='#ffffff'):
    return {'name': name, 'components': [r, common.image(sprite_name, imageType='Sliced', color=color),
                                         {'type': 'Button', 'onClick': [call]}],
            'children': [{'name': 'Label', 'components': [full(), text(label, label_size, label_color)]}]}

# The home screen's skin buttons from the characters' strike markers: out to the sides at head
# height, below the power gauge's labels, each with a guide line across to its character. In
# vehicle levels the ragdoll waits seated on the parked vehicle: its button stands over the
# vehicle's back, right of the gauge (from the parking marker).
SKIN_BUTTON_SIM = (-8.0, 0.6, 0)
SKIN_BUTTON_PLAYER = (8.0, 0.6, 0)
SKIN_BUTTON_VEHICLE = (2.1, 9.0, 0)


def guide_line(name):
    """A guide line: white with a dark outline (a wider line beneath it), drawn behind the characters."""
    def line(width, color, order):
        return {'type': 'LineRenderer', 'startWidth': width, 'endWidth': width * 0.8, 'startColor': color,
                'endColor': color[:3] + [color[3] * 0.85], 'sortingOrder': order}
    return {'name': name, 'active': False, 'components': [line(0.2, [1, 1, 1, 1], 41)],
            'children': [{'name': 'Outline', 'components': [line(0.42, [0.165, 0.141, 0.22, 0.9], 40)]}]}

def gui():
    return {
        'name': 'GUI',
        # Home bar, result screen and level list live in Managers/Screens; the firework in Managers/Effects.
        'components': [{'type': 'GUIManager', 'uiHome': '/Screens/Canvas/Home', 'uiPlay': 'Canvas/Play', 'uiPlaying': 'Canvas/Playing',
                        'uiWin': '/Screens/Canvas/Win', 'uiLevel': '/Screens/Canvas/Levels',
                        'fireWork': '/EffectManager/Firework', 'txtCountdown': 'Canvas/Countdown/Number', '_panelCountDown': 'Canvas/Countdown',
                        'uiItemManager': '/Items',
                        'lineUI': 'Lines', 'posStartLine': ['Lines/StartPusher', 'Lines/StartRagdoll'],
                        'btnSinPlayer': '/Shops/Canvas/btnSinPlayer', 'btnSkinSim': '/Shops/Canvas/btnSkinSim',
                        'homeExtras': ['/Shops/Canvas/HomeRow'],
                        'offsetButtonSim': list(SKIN_BUTTON_SIM), 'offsetButtonPlayer': list(SKIN_BUTTON_PLAYER),
                        'offsetButtonVehicle': list(SKIN_BUTTON_VEHICLE),
                        'uiSkin': '/Shops/Canvas/Skin', 'uiSkinSim': '/Shops/Canvas/SkinSim',
                        'loadSkinPlayer': [call('/Shops/SkinPlayer', 'SkinManager', 'SyncData')],
                        'onShowSkinPlayer': [call('/Shops/SkinPlayer', 'SkinManager', 'OnShow')],
                        'loadSkinSim': [call('/Shops/SkinSim', 'SkinManager', 'SyncData')],
                        'onShowSkinSim': [call('/Shops/SkinSim', 'SkinManager', 'OnShow')],
                        'uiPoseSim': '/Shops/Canvas/PoseSim', 'loadPoseSim': [call('/Shops/Poses', 'PoseSimManager', 'LoadPose')],
                        'uiWeapon': '/Shops/Canvas/Weapon', 'loadSkinWeapon': [call('/Shops/Weapons', 'UIWeaponManager', 'SyncData')],
                        'uiVehicle': '/Shops/Canvas/Vehicle'}],
        'children': [
            {'name': 'Lines', 'active': True, 'components': [{'type': 'LineUI', 'linesUI': ['ToPusher', 'ToRagdoll']}],
             'children': [
                # At the inner edges of the skin buttons.
                {'name': 'StartPusher', 'position': [SIM_X + SKIN_BUTTON_SIM[0] + 1.5, STAND_Y + SKIN_BUTTON_SIM[1], 0]},
                {'name': 'StartRagdoll', 'position': [PLAYER_X + SKIN_BUTTON_PLAYER[0] - 1.5, STAND_Y + SKIN_BUTTON_PLAYER[1], 0]},
                guide_line('ToPusher'), guide_line('ToRagdoll')]},
            {'name': 'Canvas', 'components': [{'type': 'Canvas', 'sortingOrder': 5}], 'children': [
                {'name': 'Home', 'components': [full()]},
                {'name': 'Play', 'active': False,
                 'components': [full(), {'type': 'GaugeHint', 'bar': '/PlayerControlManager/Bar', 'labels': 'GaugeLabels',
                                         'hint': 'FirstHint'}],
                 'children': [
                    button('btnStrike', rect([1, 1], [1, 1], [1, 1], [-90, -80], [360, 360]), 'KICK!',
                           call('/PlayerControlManager', 'PlayerControlManager', 'OnFinishPress'),
                           sprite_name='ui/round_button', color='#ff8c42', label_size=84),
                    gauge_labels(), first_hint(),
                ]},
                skip_button(),
                # Back home from a flight (the attempt is given up): top right, below the banner
                # strip, apart from the score bar (top left), the item bar (left) and the fan's
                # joystick (bottom right). The ultimate hides it while its title shows there.
                {'name': 'Playing', 'active': False, 'components': [full()], 'children': [home_button()]},
                replay_bar(),
                # Up and right of the centre, where the camera keeps the resting body clear of it.
                # Its cancel control starts the countdown over (time to pick an item), while fewer
                # than three items were used in the attempt.
                {'name': 'Countdown', 'active': False, 'components': [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [440, -200], [260, 260]),
                                                                     {'type': 'Image', 'sprite': 'ui/round_button', 'color': '#2a2438cc'},
                                                                     {'type': 'PanelCountDown', 'btnCancel': 'btnCancel'}],
                 'children': [{'name': 'Number', 'components': [full(), text('3', 200, '#ffd23f', 10)]},
                              button('btnCancel', rect([0.5, 1], [0.5, 1], [0.5, 0], [0, 20], [250, 110]), 'WAIT!',
                                     call('..', 'PanelCountDown', 'ClickCancel'), color='#3d9be9', label_size=56)]},
            ]},
        ],
    }

def home_button():
    return {'name': 'btnHome', 'components': [rect([1, 0], [1, 0], [1, 0], [-40, common.BANNER_STRIP + 20], [150, 150]),
                                              common.image('ui/round_button', color='#3d9be9'),
                                              {'type': 'Button', 'transition': 'Scale', 'onClick': [call('/GUI', 'GUIManager', 'ToHome')]}],
            'children': [{'name': 'Icon', 'components': [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 4], [92, 86]),
                                                         common.image('ui/home', preserveAspect=True)]}]}

def replay_bar():
    """While a replay plays: a badge along the bottom, clear of the score and stars at the top, with
    the slow-motion toggle."""
    bar = '/GUI/Canvas/ReplayBar'
    return {'name': 'ReplayBar', 'components': [full(), {'type': 'UIReplayBar', 'panel': 'Panel', 'textSlow': 'Panel/btnSlow/Label'}],
            'children': [{'name': 'Panel', 'active': False,
                          'components': [rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -30], [620, 120]),
                                         common.image('ui/panel', '#2a2438d9', imageType='Sliced', raycastTarget=False)],
                          'children': [
                              {'name': 'Badge', 'components': [rect([0, 0], [0, 1], [0, 0.5], [24, 0], [240, 0]),
                                                               text('REPLAY', 56, '#ffd23f')]},
                              button('btnSlow', rect([1, 0.5], [1, 0.5], [1, 0.5], [-16, 0], [320, 92]), 'SLOW MOTION',
                                     call(bar, 'UIReplayBar', 'ClickSlow'), color='#8d8a99', label_size=38),
                          ]}]}

def skip_button():
    # Where the strike control will be, under the thumb, clear of the home bar's buttons (the play
    # screen is hidden while the intro runs).
    return button('btnSkip', rect([1, 1], [1, 1], [1, 1], [-90, -100], [320, 170]), 'SKIP',
                  call('/PlayerControlManager', 'Cinematic', 'Skip'),
                  color='#3d9be9', label_size=64)

# Canvas offsets, at the rest view, of points of the gauge art from its hub (the art: 300 x 172
# pixels at 100 per unit, hub at (150, 150), the arc's top at y 12, its ends at (27, 67) and
# (273, 67)).
def gauge_point(px, py):
    k = BAR_SCALE / 100 * PX_PER_UNIT
    return [round((px - 150) * k, 1), round((py - 150) * k, 1)]

def gauge_labels():
    """Weak at the centre of the gauge, strong at its ends: words, not colour alone."""
    def label(name, t, pos, color):
        return {'name': name, 'components': [common.at(pos, [220, 60]),
                                              common.text(t, 44, color, outline=6, shadowOffset=[0, 3])]}
    top = gauge_point(150, 12)
    left, right = gauge_point(27, 67), gauge_point(273, 67)
    return {'name': 'GaugeLabels', 'components': [common.at([0, 0], [10, 10]), {'type': 'WorldAnchor'}],
            'children': [label('Weak', 'WEAK', [top[0], top[1] - 40], '#9fd6ff'),
                         label('StrongLeft', 'STRONG', [left[0] - 110, left[1] - 10], '#ffb347'),
                         label('StrongRight', 'STRONG', [right[0] + 110, right[1] - 10], '#ffb347')]}

def first_hint():
    """Until the first strike that scores: how to read the gauge. Between the home row's buttons on
    the left (POSES and TURN end 660 px in) and the strike control's circle on the right (from 1470)."""
    return {'name': 'FirstHint', 'active': False,
            'components': [common.at([105, -70], [770, 150], (0.5, 1)), common.image('ui/panel', '#2a2438d9', imageType='Sliced')],
            'children': [{'name': 'Text', 'components': [
                full(24), common.text('Tap KICK! when the needle swings out to an edge:\nthe centre is weak, the edges are strong.',
                                      44, '#ffffff', outline=0, wrap=False, bestFit=True, minFontSize=28)]}]}

def test_panel():
    btns = []
    for i, v in enumerate([0.2, 0.4, 0.6, 0.8, 1.0]):
        btns.append(button('btnPower%d' % (i + 1), rect([0, 0.5], [0, 0.5], [0, 0.5], [40 + i * 230, 0], [210, 170]),
                           '%g' % v, call('../../..', 'UITest', 'Click', v),
                           color='#7d8cab', label_size=64))
    return {'name': 'UITest', 'components': [{'type': 'UITest', 'panel': 'Canvas/Panel'}],
            'children': [{'name': 'Canvas', 'components': [{'type': 'Canvas', 'sortingOrder': 20}], 'children': [
                {'name': 'Panel', 'components': [rect([0.5, 0], [0.5, 0], [0.5, 0], [0, 40], [1220, 250]),
                                                 {'type': 'Image', 'sprite': 'ui/panel', 'imageType': 'Sliced', 'color': '#fffdf5'}],
                 'children': btns}]}]}

# ----------------------------------------------------------------------------- the test level

def ground_strip(x0, x1, y_top, name):
    kids = []
    for x in range(x0, x1):
        kids.append({'name': 'g%d' % x, 'position': [x + 0.5, y_top - 0.5, 0],
                     'components': [sprite('ground/grass_tile', 0, SortingLayers.Default)]})
    for x in range(x0, x1, 4):
        for d in range(3):
            kids.append({'name': 'd%d_%d' % (x, d), 'position': [x + 2, y_top - 3 - 4 * d, 0], 'scale': [4, 4, 1],
                         'components': [sprite('ground/dirt_tile', 0, SortingLayers.Default)]})
    w = x1 - x0
    return {'name': name, 'layer': Layers.Ground, 'position': [0, 0, 0],
            'components': [{'type': 'BoxCollider', 'size': [w, 6, 1], 'center': [(x0 + x1) / 2, y_top - 3, 0], 'friction': 0.8}],
            'children': kids}

def crate(name, x, y, s=1.0):
    return {'name': name, 'position': [x, y, 0], 'scale': [s, s, 1],
            'components': [sprite('obstacles/crate', 1), {'type': 'BoxCollider', 'size': [1, 1, 1], 'friction': 0.6}]}

def wall(name, x, h):
    kids = [{'name': 'b%d' % i, 'position': [0, i + 0.5, 0], 'components': [sprite('obstacles/crate', 1)]} for i in range(h)]
    return {'name': name, 'position': [x, 0, 0], 'layer': Layers.Ground,
            'components': [{'type': 'BoxCollider', 'size': [1, h, 1], 'center': [0, h / 2, 0], 'friction': 0.5}],
            'children': kids}

def ceiling(x0, x1, y):
    # Closes the level so that no strike throws the body out of it.
    kids = [{'name': 'p%d' % i, 'position': [x + 1.5, 0.25, 0], 'components': [sprite('ground/platform', 1)]}
            for i, x in enumerate(range(x0, x1, 3))]
    return {'name': 'Ceiling', 'position': [0, y, 0], 'layer': Layers.Ground,
            'components': [{'type': 'BoxCollider', 'size': [x1 - x0, 1, 1], 'center': [(x0 + x1) / 2, 0.25, 0]}],
            'children': kids}

def bumper(name, x, y):
    return {'name': name, 'position': [x, y, 0], 'components': [
        sprite('obstacles/bumper', 1), {'type': 'SphereCollider', 'radius': 0.5, 'bounciness': 0.9, 'friction': 0.1}]}

def saw(name, x, y):
    return {'name': name, 'layer': Layers.Blade, 'position': [x, y, 0], 'components': [
        {'type': 'SphereCollider', 'radius': 0.48, 'friction': 0.2},
        {'type': 'Animator', 'controller': 'SawSpin'}],
        'children': [{'name': 'Blade', 'components': [sprite('obstacles/saw', 2)]}]}

def ramp(name, x):
    return {'name': name, 'position': [x, 0, 0], 'layer': Layers.Ground, 'components': [
        sprite('obstacles/ramp', 1),
        {'type': 'PolygonCollider', 'points': [[-0.96, 0.04], [0.96, 0.04], [0.96, 0.9]], 'friction': 0.4}]}

def background():
    kids = [{'name': 'Sky', 'position': [30, 12, 20], 'scale': [90, 60, 1],
             'components': [sprite('bg/sky', -10, SortingLayers.Background)]}]
    for i, x in enumerate(range(-30, 100, 7)):
        kids.append({'name': 'HillFar%d' % i, 'position': [x * 1.0, -0.5, 15], 'scale': [1.2, 1.4, 1],
                     'components': [sprite('bg/hill_far', -8, SortingLayers.Background)]})
    for i, x in enumerate(range(-26, 100, 9)):
        kids.append({'name': 'Hill%d' % i, 'position': [x + 2.0, -0.6, 12],
                     'components': [sprite('bg/hill', -6, SortingLayers.Background)]})
    for i, (x, y, s) in enumerate([(-8, 14, 1.3), (6, 17, 1.0), (18, 12.5, 1.6), (33, 16, 1.1), (47, 13.5, 1.4),
                                   (60, 18, 1.2), (72, 14, 1.0), (-18, 18, 1.1)]):
        kids.append({'name': 'Cloud%d' % i, 'position': [x, y, 10], 'scale': [s, s, 1],
                     'components': [sprite('bg/cloud', -4, SortingLayers.Background, color=[1, 1, 1, 0.9])]})
    return {'name': 'Background', 'children': kids}

def test_level():
    return {
        'name': 'TestLevel',
        'children': [
            background(),
            ground_strip(-26, 82, 0, 'Ground'),
            wall('WallLeft', -22.5, 46),
            wall('WallRight', 78.5, 46),
            ceiling(-23, 79, 46),
            # Thick backing behind the outer walls and the ceiling: fast bodies cannot pass them.
            {'name': 'Bounds', 'layer': Layers.Ground, 'components': [
                {'type': 'BoxCollider', 'size': [8, 70, 1], 'center': [-27, 20, 0]},
                {'type': 'BoxCollider', 'size': [8, 70, 1], 'center': [83, 20, 0]},
                {'type': 'BoxCollider', 'size': [120, 8, 1], 'center': [28, 50, 0]}]},
            ramp('Ramp', 12),
            crate('Crate1', 22, 0.5), crate('Crate2', 23, 0.5), crate('Crate3', 24, 0.5),
            crate('Crate4', 22.5, 1.5), crate('Crate5', 23.5, 1.5), crate('Crate6', 23, 2.5),
            bumper('Bumper1', 45, 13), bumper('Bumper2', 40.5, 6.5), bumper('Bumper3', 28, 16),
            saw('Saw', 48.2, 0.45),
            wall('Tower', 50.5, 28),
            crate('Crate7', 70, 0.5), crate('Crate8', 71, 0.5), crate('Crate9', 70.5, 1.5),
        ],
    }

def saw_spin():
    return {'clips': {'Spin': {'wrap': 'loop', 'length': 0.5, 'curves': [
        {'path': 'Blade', 'property': 'rotation', 'interp': 'linear', 'keys': [[0, 0], [0.5, -360]]}]}},
        'layers': [{'name': 'Base', 'states': [{'name': 'Spin', 'clip': 'Spin'}]}]}

def game_scene():
    return {'name': 'Game', 'objects': [
        {'template': 'Managers/Dialogs'},
        # The camera rests at the scene start over the two characters, the level opening to the right.
        # (Managers/Camera holds the camera and its rest marker at (-6, -1.8) from its root.)
        {'template': 'Managers/Camera', 'position': [CAMERA_REST[0] + 6, CAMERA_REST[1] + 1.8, 0]},
        {'template': 'Managers/SlowMotion'},
        {'template': 'Managers/Sound'},
        {'template': 'Managers/Effects'},
        # Projectile pools (before the maps, whose turrets start the pools they need).
        {'template': 'Managers/Bullets'},
        # The test level's own reference score and star thresholds.
        {'template': 'Managers/Score', 'components': [{'type': 'ScoreManager', 'maxScoreLevels': [TEST_LEVEL_SCORE],
                                                       'rateStars': TEST_LEVEL_STARS}]},
        # Level maps, level select, wallet displays, result screen, bonus stage (before the test level,
        # which gives way once a level map is built).
        {'template': 'Managers/Screens'},
        {'name': 'Map', 'template': 'Maps/TestLevel'},
        # The item bar (before the attempt controller, whose pusher tells it which ultimate
        # character to load, and before the GUI, whose screens switch its looks).
        {'template': 'Managers/Items', 'components': [{'type': 'UIItemManager', 'btnHome': '/GUI/Canvas/Playing/btnHome'}]},
        {'template': 'Player/AttemptController',
         'components': [{'type': 'Cinematic', 'bntSkip': '/GUI/Canvas/btnSkip'},
                        {'type': 'GunManager', 'buttonChangeWeapon': '/Shops/Canvas/HomeRow/btnWeapon'},
                        # The home buttons: the vehicle shop in vehicle levels, the turn control in the others.
                        {'type': 'VehicleManager', 'btnVehicle': '/Shops/Canvas/HomeRow/btnVehicle',
                         'btnFlip': '/Shops/Canvas/HomeRow/btnFlip'}]},
        gui(),
        {'template': 'Managers/Shops'},
        # The keyboard and a game controller: keys tap the control they stand for (object path
        # endings, the first on top wins).
        {'name': 'KeyControls', 'components': [{'type': 'KeyControls', 'strike': ['btnStrike'],
                                                'confirm': ['btnOk', 'btnContinue', 'btnExit'],
                                                'back': ['btnClose', 'btnOk']}]},
        {'template': 'Player/UITest'},
    ]}

def generate():
    write_json(RES + 'Player/AttemptController.json', attempt_controller())
    write_json(RES + 'Player/UITest.json', test_panel())
    write_json('content/scenes/Game.json', game_scene())
    write_json(RES + 'Maps/TestLevel.json', test_level())
    write_json(ANIM + 'NewBar.controller.json', bar_controller())
    write_json(ANIM + 'SawSpin.controller.json', saw_spin())


if __name__ == '__main__':
    generate()
